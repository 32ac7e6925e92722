# The test programs of the Windows build, run under Wine. The engine, settings and CLI tests that
# do not rest on POSIX (file modes, the fault seam, ptys, tmpfs) are built from the same sources;
# the Win32 backend has tests of its own.
vorel_add_test(platform_tests SOURCES platform/CodePageTest.cpp)
vorel_add_test(split_tests SOURCES split/RejoinScriptTest.cpp)
vorel_add_test(cli_tests SOURCES cli/ParseArgsTest.cpp cli/TerminalMessagesTest.cpp LIBS vorel_cli)
