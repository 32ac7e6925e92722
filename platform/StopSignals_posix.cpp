/*
 * Records the first stop signal in a flag that the program polls, instead of letting it end the
 * process. A catcher clears the flag, installs the handler and puts the earlier actions back when
 * destroyed; the noted number outlives it. The earlier actions have one shared place, so catchers
 * must not overlap.
 */
#include "platform/StopSignals.h"

#include <signal.h>

#include <csignal>

namespace vorel {
namespace {

volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void AskToStop(int signal) {
    // Only a flag is written, as little else is allowed inside a handler; a later signal does not
    // replace the first.
    if (g_stopSignal == 0) g_stopSignal = signal;
}

struct sigaction g_previous[2];
constexpr int kStopSignals[2] = {SIGINT, SIGTERM};

}  // namespace

StopSignalCatcher::StopSignalCatcher() {
    g_stopSignal = 0;
    struct sigaction action {};
    action.sa_handler = AskToStop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a question that waits for its answer returns, and the run ends.
    action.sa_flags = 0;
    for (int i = 0; i < 2; ++i) ::sigaction(kStopSignals[i], &action, &g_previous[i]);
}

StopSignalCatcher::~StopSignalCatcher() {
    for (int i = 0; i < 2; ++i) ::sigaction(kStopSignals[i], &g_previous[i], nullptr);
}

int CaughtStopSignal() { return g_stopSignal; }

void IgnoreBrokenPipes() { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace vorel
