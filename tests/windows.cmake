# The test programs of the Windows build, run under Wine. The engine, settings and CLI tests that
# rest on nothing POSIX (mode bits, the fault seam, ptys, tmpfs) are built from the same sources,
# without their cases for POSIX paths, FileServiceTest among them; the Win32 backend has tests of its
# own (*_win32.cpp).
vorel_add_test(platform_tests
  SOURCES platform/CodePageTest.cpp platform/RuntimeTest.cpp platform/FileTest_win32.cpp
          platform/FileExceptionTest.cpp
          platform/FileServiceTest.cpp
          platform/RuntimeTest_win32.cpp
  EXCLUDE_CASES "Paths/SplitPathTest.*:FullPath.*"
)
vorel_add_test(split_tests SOURCES split/RejoinScriptTest.cpp split/SplitTest_win32.cpp split/RecoveryLayoutTest.cpp)
vorel_add_test(settings_tests SOURCES settings/DivSizeFileTest_win32.cpp)
vorel_add_test(cli_tests
  SOURCES cli/ParseArgsTest.cpp cli/ProgressLineTest.cpp cli/TerminalMessagesTest.cpp
  LIBS vorel_cli
)

# The window, vorel.exe, driven by a program of its own under Wine on a display of its own
# (scripts/wine-gui-run): its own label, win32-gui. Its prefix is its own, so that its wineserver
# and desktop are not those of the tests that run without a display.
add_executable(win32_gui_tests win32/GuiDriver.cpp win32/WindowTest.cpp)
target_include_directories(win32_gui_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(win32_gui_tests PRIVATE VOREL_GUI_PROGRAM="$<TARGET_FILE:vorel>")
target_link_libraries(win32_gui_tests PRIVATE GTest::gtest GTest::gtest_main shell32 user32 gdi32)
add_dependencies(win32_gui_tests vorel)
add_test(NAME win32_gui_tests COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-gui-run $<TARGET_FILE:win32_gui_tests>
  --gtest_filter=-*English*)
# The same program's English cases, under an English locale in the same prefix.
add_test(NAME win32_gui_tests_en COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-gui-run $<TARGET_FILE:win32_gui_tests>
  --gtest_filter=*English*)
set_tests_properties(win32_gui_tests PROPERTIES LABELS win32-gui TIMEOUT 300 SKIP_RETURN_CODE 77
  ENVIRONMENT "WINEPREFIX=${VOREL_WINE_PREFIX}-gui")
set_tests_properties(win32_gui_tests_en PROPERTIES LABELS win32-gui TIMEOUT 300 SKIP_RETURN_CODE 77
  ENVIRONMENT "WINEPREFIX=${VOREL_WINE_PREFIX}-gui;VOREL_GUI_LOCALE=en_US.UTF-8")

# The installer, built as make dist builds it, installed and uninstalled with Wine's msiexec.
add_test(NAME msi_install COMMAND ${PROJECT_SOURCE_DIR}/scripts/msi-test ${PROJECT_BINARY_DIR}
  ${PROJECT_BINARY_DIR}/vorel-cli-${PROJECT_VERSION}-win64)
set_tests_properties(msi_install PROPERTIES LABELS wine TIMEOUT 120 SKIP_RETURN_CODE 77)
