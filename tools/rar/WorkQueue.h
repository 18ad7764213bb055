#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qolt {

// The processors this process may run on (its affinity mask, as taskset
// sets it), at least 1.
unsigned UsableProcessors();

// A fixed set of threads running jobs in the order they were queued.
class WorkQueue {
  public:
    explicit WorkQueue(unsigned threads);
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    void Submit(std::function<void()> job);

  private:
    void Run();
    void Stop();

    std::mutex Lock;
    std::condition_variable Wake;
    std::deque<std::function<void()>> Jobs;
    bool Stopping = false;
    std::vector<std::thread> Threads;
};

}  // namespace qolt
