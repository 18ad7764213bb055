/*
 * Passes write progress from the writing thread to a thread that requests disk writes. WrittenUpTo
 * and the destructor change shared state under Lock, then wake Run.
 */
#include "BackgroundWriteback.h"

#include <fcntl.h>

namespace qolt {

BackgroundWriteback::BackgroundWriteback(int fd) : Fd(fd), Thread([this] { Run(); }) {}

BackgroundWriteback::~BackgroundWriteback() {
    {
        std::lock_guard<std::mutex> guard(Lock);
        Stopping = true;
    }
    Wake.notify_one();
    Thread.join();
}

void BackgroundWriteback::WrittenUpTo(uint64_t end) {
    {
        std::lock_guard<std::mutex> guard(Lock);
        if (end <= Written) return;
        Written = end;
    }
    Wake.notify_one();
}

void BackgroundWriteback::Run() {
    uint64_t started = 0;
    std::unique_lock<std::mutex> guard(Lock);
    for (;;) {
        Wake.wait(guard, [&] { return Stopping || Written > started; });
        if (Stopping) return;
        const uint64_t end = Written;
        // Unlocked during the request, so WrittenUpTo needn't wait for it; if Written grows from
        // 100 to 300 meanwhile, the next pass covers those 200 bytes.
        guard.unlock();
        sync_file_range(Fd, static_cast<off_t>(started), static_cast<off_t>(end - started),
                        SYNC_FILE_RANGE_WRITE);
        started = end;
        guard.lock();
    }
}

}  // namespace qolt
