# vorel_add_test(NAME SOURCES ... [WIDGETS] [SERIAL] [LIBS ...] [ENV ...] [LABELS ...] [TIMEOUT s]
#                [EXCLUDE_CASES pattern...])
#
# One test executable linked against the engine, the fault-injecting system calls (in place of
# the plain ones) and GoogleTest; its cases are registered with ctest one by one when ctest runs. WIDGETS links Qt Widgets and Qt Test and runs the cases with
# the offscreen platform. SERIAL runs each case alone, for tests that drive a real X server and
# must not compete with the rest of a parallel run. Tests that need a real X server or Wine
# start it themselves. In the Windows build each program is one test run under Wine, without the
# cases that EXCLUDE_CASES names (GoogleTest patterns: cases that hold for POSIX paths only).
include(GoogleTest)

function(vorel_add_test name)
  cmake_parse_arguments(T "WIDGETS;SERIAL" "TIMEOUT" "SOURCES;LIBS;ENV;LABELS;EXCLUDE_CASES" ${ARGN})
  # Every test program, and every program it starts, speaks Japanese unless a test says otherwise.
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fixtures/JapaneseByDefault.cpp)
  target_link_libraries(${name} PRIVATE vorel_engine GTest::gtest GTest::gtest_main GTest::gmock vorel_test_support ${T_LIBS})
  if(NOT WIN32)
    target_link_libraries(${name} PRIVATE vorel_fault_calls)  # the Win32 backend has no seam
  endif()
  target_compile_definitions(${name} PRIVATE
    VOREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VOREL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(env ${T_ENV})
  if(T_WIDGETS)
    target_link_libraries(${name} PRIVATE Qt6::Widgets Qt6::Test)
    list(APPEND env QT_QPA_PLATFORM=offscreen)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # Only properties with a value: an empty one would shift the pairs that follow it.
  set(properties TIMEOUT ${T_TIMEOUT})
  if(env)
    list(APPEND properties ENVIRONMENT "${env}")
  endif()
  if(T_LABELS)
    list(APPEND properties LABELS "${T_LABELS}")
  endif()
  if(T_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  if(CMAKE_CROSSCOMPILING)
    # Under Wine a test program runs whole, as one ctest test: Wine starts once per program, not
    # once per case. ctest puts CMAKE_CROSSCOMPILING_EMULATOR in front of it.
    set(filter)
    if(T_EXCLUDE_CASES)
      list(JOIN T_EXCLUDE_CASES ":" patterns)
      set(filter --gtest_filter=-${patterns})
    endif()
    add_test(NAME ${name} COMMAND ${name} ${filter})
    list(PREPEND env WINEPREFIX=${VOREL_WINE_PREFIX})
    set(properties TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
    if(T_LABELS)
      list(APPEND properties LABELS "${T_LABELS}")
    endif()
    set_tests_properties(${name} PROPERTIES ${properties})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${properties})
  endif()
endfunction()

# The Wine prefix the Windows build's tests run in.
set(VOREL_WINE_PREFIX ${PROJECT_BINARY_DIR}/wineprefix)
