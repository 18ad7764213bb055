#pragma once

#include <atomic>
#include <thread>

#include "run-model/RunControl.h"

namespace qolt {

// Turns SIGINT, SIGTERM and SIGHUP into a cancel request. Construct it before any
// other thread starts: it blocks the three signals for the process's threads and
// takes them with sigwait on a thread of its own, so that nothing runs in a signal
// handler. Children get them back: the tool runner starts them with no signal blocked.
// On Windows Ctrl+C, Ctrl+Break and closing the console stand for them (as
// SIGINT, SIGTERM and SIGHUP), taken by a console control handler.
class InterruptWatch {
  public:
    explicit InterruptWatch(CancelFlag& cancel);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // The first signal taken; 0 while none came.
    int Signal() const { return Received.load(); }

  private:
    void Watch();

    CancelFlag& Cancel;
    std::atomic<int> Received{0};
    std::atomic<bool> Stopping{false};
    std::thread Watcher;
};

}  // namespace qolt
