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
