# Writes the Windows zip's README.txt from its template, with the --help of the vorel-cli.exe it
# goes with, so that the two never disagree. Run with cmake -P and:
#   PROGRAM   vorel-cli.exe      EMULATOR  the program that runs it (scripts/wine-run)
#   TEMPLATE  README.txt.in      OUTPUT    README.txt (CR LF line ends)
#   PROJECT_VERSION
execute_process(COMMAND ${EMULATOR} ${PROGRAM} --help
  OUTPUT_VARIABLE VOREL_CLI_HELP
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR VOREL_CLI_HELP STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help failed (${status}): the README needs its help text")
endif()
string(REPLACE "\r\n" "\n" VOREL_CLI_HELP "${VOREL_CLI_HELP}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY NEWLINE_STYLE CRLF)
