#include "InterruptWatch.h"

#include <signal.h>

namespace qolt {

InterruptWatch::InterruptWatch(CancelFlag& cancel) : Cancel(cancel) {
    sigemptyset(&Signals);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&Signals, signal);
    pthread_sigmask(SIG_BLOCK, &Signals, nullptr);
    Watcher = std::thread([this] { Watch(); });
}

InterruptWatch::~InterruptWatch() {
    Stopping = true;
    pthread_kill(Watcher.native_handle(), SIGTERM);
    Watcher.join();
}

void InterruptWatch::Watch() {
    for (;;) {
        int signal = 0;
        if (sigwait(&Signals, &signal) != 0) continue;
        if (Stopping) return;
        int none = 0;
        Received.compare_exchange_strong(none, signal);
        Cancel.Request();
    }
}

}  // namespace qolt
