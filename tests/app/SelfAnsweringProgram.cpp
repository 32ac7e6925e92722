// A test build of the desktop program: vorel as shipped, except that every message box (the
// main window's, the settings dialog's and help's) is answered at once instead of being shown:
// Yes to questions, OK to the rest. Its caption, type and text are appended to the file that
// VOREL_TEST_MESSAGE_LOG names. The end-to-end test under a real X server runs it to get
// through the completion messages.
#include <cstdio>
#include <cstdlib>

#include "SelfAnsweringMessages.h"
#include "app/ServiceOverride.h"
#include "app/SplitApp.h"

int main(int argc, char** argv) {
    const char* logPath = std::getenv("VOREL_TEST_MESSAGE_LOG");
    if (logPath == nullptr || *logPath == '\0') {
        std::fputs("VOREL_TEST_MESSAGE_LOG must name the file for the message boxes\n", stderr);
        return 2;
    }
    vorel::SelfAnsweringMessages answering(logPath);
    const vorel::ServiceOverride<vorel::MessageService> answeringBoxes(answering);
    return vorel::RunProgram(argc, argv);
}
