/*
 * Blocks the signals, then takes them one at a time on a watcher thread that requests the cancel.
 */
#include "InterruptWatch.h"

#include <pthread.h>
#include <signal.h>

namespace qolt {

namespace {

sigset_t Watched() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal);
    return signals;
}

}  // namespace

InterruptWatch::InterruptWatch(CancelFlag& cancel) : Cancel(cancel) {
    const sigset_t signals = Watched();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    Watcher = std::thread([this] { Watch(); });
}

InterruptWatch::~InterruptWatch() {
    // Set before the signal is sent, so the watcher reads this SIGTERM as its cue to leave rather
    // than as a cancel.
    Stopping = true;
    pthread_kill(Watcher.native_handle(), SIGTERM);
    Watcher.join();
}

void InterruptWatch::Watch() {
    const sigset_t signals = Watched();
    for (;;) {
        int signal = 0;
        if (sigwait(&signals, &signal) != 0) continue;
        if (Stopping) return;
        int none = 0;
        // Swaps only from 0: SIGINT followed by SIGTERM leaves SIGINT.
        Received.compare_exchange_strong(none, signal);
        Cancel.Request();
    }
}

}  // namespace qolt
