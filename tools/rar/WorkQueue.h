#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qolt {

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
