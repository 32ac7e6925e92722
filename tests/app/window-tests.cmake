# Main window tests.
vorel_add_test(vorel_window_tests WIDGETS
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/QtTestApp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MainWindowTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DropIntakeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CommandLineTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ButtonAndImagesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SplitProgressTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MessageBoxesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OutputGuardWindowTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EnglishWindowTest.cpp
  LIBS vorel_ui)
# The dialogs' texts fit under an English locale, offscreen and on an X server: the fonts a locale
# gets may differ.
add_test(NAME vorel_dialogs_fit_english COMMAND vorel_window_tests --gtest_filter=DialogsFit.*)
set_tests_properties(vorel_dialogs_fit_english PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=en_US.UTF-8" TIMEOUT 120)
add_test(NAME vorel_dialogs_fit_english_x
  COMMAND xvfb-run -a -s "-screen 0 1024x768x24" $<TARGET_FILE:vorel_window_tests> --gtest_filter=DialogsFit.*)
set_tests_properties(vorel_dialogs_fit_english_x PROPERTIES
  LABELS xvfb ENVIRONMENT "QT_QPA_PLATFORM=xcb;LANG=en_US.UTF-8" TIMEOUT 120)
# The window and vorel-cli at once.
target_compile_definitions(vorel_window_tests PRIVATE VOREL_CLI_PATH="$<TARGET_FILE:vorel-cli>")
add_dependencies(vorel_window_tests vorel-cli)

# The drag source of the end-to-end test: a stand-in for a file manager.
add_executable(vorel-drag-source ${CMAKE_CURRENT_LIST_DIR}/DragSource.cpp)
target_link_libraries(vorel-drag-source PRIVATE Qt6::Widgets)

# The desktop program with every message box answered by itself and logged, for the
# end-to-end test.
add_executable(vorel-self-answering ${CMAKE_CURRENT_LIST_DIR}/SelfAnsweringProgram.cpp)
target_link_libraries(vorel-self-answering PRIVATE vorel_ui vorel_system_calls)

vorel_add_test(vorel_desktop_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DesktopEndToEndTest.cpp
  SERIAL
  LABELS xvfb
  TIMEOUT 240)
target_compile_definitions(vorel_desktop_e2e PRIVATE
  VOREL_PROGRAM="$<TARGET_FILE:vorel-self-answering>"
  VOREL_DRAG_SOURCE="$<TARGET_FILE:vorel-drag-source>")
add_dependencies(vorel_desktop_e2e vorel-self-answering vorel-drag-source)

# The private desktop of the end-to-end test reports why a window did not come.
vorel_add_test(vorel_xsession_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/XSessionTest.cpp
  LABELS xvfb
  TIMEOUT 240)
target_compile_definitions(vorel_xsession_tests PRIVATE VOREL_DRAG_SOURCE="$<TARGET_FILE:vorel-drag-source>")
add_dependencies(vorel_xsession_tests vorel-drag-source)

# A drag source that speaks XDND itself, for the replies the window gives to what a drag proposes.
# Xlib comes with libx11-dev (scripts/install-deps --test); without it the test that needs the
# sender skips.
find_package(X11)
if(X11_FOUND)
  add_executable(vorel-xdnd-sender ${CMAKE_CURRENT_LIST_DIR}/XdndSender.cpp)
  target_link_libraries(vorel-xdnd-sender PRIVATE X11::X11)
  set(VOREL_XDND_SENDER_PATH $<TARGET_FILE:vorel-xdnd-sender>)
else()
  set(VOREL_XDND_SENDER_PATH "")
endif()

# The program for the window tests under a real X server: slowed reads and files listed at start.
add_executable(vorel-test-program ${CMAKE_CURRENT_LIST_DIR}/TestProgramMain.cpp)
target_link_libraries(vorel-test-program PRIVATE vorel_ui vorel_fault_calls)
target_include_directories(vorel-test-program PRIVATE ${PROJECT_SOURCE_DIR}/tests)

# The window driven by a user's keys and clicks: focus, the popup, placement, the long split.
vorel_add_test(vorel_window_x_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WindowUnderXTest.cpp
  SERIAL
  LABELS xvfb
  TIMEOUT 300)
target_compile_definitions(vorel_window_x_tests PRIVATE VOREL_TEST_PROGRAM="$<TARGET_FILE:vorel-test-program>"
  VOREL_DRAG_SOURCE="$<TARGET_FILE:vorel-drag-source>" VOREL_XDND_SENDER="${VOREL_XDND_SENDER_PATH}")
add_dependencies(vorel_window_x_tests vorel-test-program vorel-drag-source)
if(X11_FOUND)
  add_dependencies(vorel_window_x_tests vorel-xdnd-sender)
endif()

# The launcher entry's progress on a private session bus.
vorel_add_test(launcher_entry_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/LauncherEntryTest.cpp LIBS vorel_ui)

# vorel --join through the self-answering build, on the offscreen platform.
vorel_add_test(vorel_join_program_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/JoinProgramTest.cpp)
target_compile_definitions(vorel_join_program_tests PRIVATE VOREL_PROGRAM="$<TARGET_FILE:vorel-self-answering>")
add_dependencies(vorel_join_program_tests vorel-self-answering)

# vorel FILE... through the test build on the offscreen platform: its exit statuses.
vorel_add_test(vorel_split_program_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/SplitProgramTest.cpp)
target_compile_definitions(vorel_split_program_tests PRIVATE VOREL_TEST_PROGRAM="$<TARGET_FILE:vorel-test-program>"
  VOREL_PROGRAM="$<TARGET_FILE:vorel-self-answering>")
add_dependencies(vorel_split_program_tests vorel-test-program vorel-self-answering)

# The progress bar of a split onto a loop device throttled to a stick's speed, in a window on an
# X server of its own (xvfb-run). Root only: it skips without, and fails under CI=true when loop
# devices are missing. One case of a few seconds.
add_executable(vorel_stick_progress_tests
  ${CMAKE_CURRENT_LIST_DIR}/QtTestApp.cpp ${CMAKE_CURRENT_LIST_DIR}/ProgressOnStickTest.cpp)
target_link_libraries(vorel_stick_progress_tests PRIVATE vorel_ui vorel_engine vorel_fault_calls vorel_test_support
  GTest::gtest GTest::gtest_main Qt6::Widgets Qt6::Test)
add_test(NAME vorel_stick_progress_tests
  COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:vorel_stick_progress_tests>)
set_tests_properties(vorel_stick_progress_tests PROPERTIES
  LABELS "disk;xvfb" ENVIRONMENT "QT_QPA_PLATFORM=xcb" TIMEOUT 180)
