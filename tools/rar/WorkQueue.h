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
    // Runs the oldest queued job on the calling thread, if there is one: a thread
    // that would otherwise wait for the queue's results helps instead.
    bool RunOneQueued();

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
