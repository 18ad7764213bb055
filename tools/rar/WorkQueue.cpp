/*
 * Jobs wait in a deque guarded by Lock; workers in Run and callers of RunOneQueued take them from
 * the front. Each job runs with the lock released, so it may itself call Submit.
 */
#include "WorkQueue.h"

namespace qolt {

WorkQueue::WorkQueue(unsigned threads) {
    try {
        for (unsigned i = 0; i < threads; ++i) Threads.emplace_back([this] { Run(); });
    } catch (...) {
        // The threads already running must be joined, or their destruction ends the program.
        Stop();
        throw;
    }
}

WorkQueue::~WorkQueue() {
    Stop();
}

void WorkQueue::Stop() {
    {
        std::lock_guard<std::mutex> guard(Lock);
        // Set under the lock, so a worker about to sleep cannot miss the wake-up.
        Stopping = true;
    }
    Wake.notify_all();
    for (std::thread& t : Threads) t.join();
    Threads.clear();
}

void WorkQueue::Submit(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> guard(Lock);
        Jobs.push_back(std::move(job));
    }
    Wake.notify_one();
}

bool WorkQueue::RunOneQueued() {
    std::function<void()> job;
    {
        std::lock_guard<std::mutex> guard(Lock);
        if (Jobs.empty()) return false;
        job = std::move(Jobs.front());
        Jobs.pop_front();
    }
    job();
    return true;
}

void WorkQueue::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> guard(Lock);
            Wake.wait(guard, [this] { return Stopping || !Jobs.empty(); });
            // Stopping alone does not end a worker: it leaves once the queue is empty, so Stop
            // waits for jobs still queued.
            if (Jobs.empty()) return;
            job = std::move(Jobs.front());
            Jobs.pop_front();
        }
        job();
    }
}

}  // namespace qolt
