#include "platform/StopSignals.h"

#include <csignal>

namespace vorel {
namespace {

// Ctrl-C and Ctrl-Break reach the program as SIGINT and SIGBREAK, on a thread of their own;
// closing the console window ends it whatever a handler does.
volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void AskToStop(int signal) {
    // The status is that of the POSIX programs: 130 for Ctrl-C, 143 for anything else.
    if (g_stopSignal == 0) g_stopSignal = signal == SIGINT ? 2 : 15;
    std::signal(signal, AskToStop);  // the handler is reset before each call
}

using Handler = void (*)(int);
Handler g_previousInterrupt = SIG_DFL;
Handler g_previousBreak = SIG_DFL;

}  // namespace

StopSignalCatcher::StopSignalCatcher() {
    g_stopSignal = 0;
    g_previousInterrupt = std::signal(SIGINT, AskToStop);
    g_previousBreak = std::signal(SIGBREAK, AskToStop);
}

StopSignalCatcher::~StopSignalCatcher() {
    std::signal(SIGINT, g_previousInterrupt);
    std::signal(SIGBREAK, g_previousBreak);
}

int CaughtStopSignal() { return g_stopSignal; }

// Windows has no SIGPIPE: a write to a closed pipe fails without ending the program.
void IgnoreBrokenPipes() {}

}  // namespace vorel
