#pragma once

#include <mutex>
#include <string>

namespace qolt {

// The lock around the run log's file channel (a Lockable). Always serialises
// the threads of this process. On Windows it is also a named kernel mutex
// for the log file last given to Share(), so that two processes writing one
// log take turns; on POSIX Share() does nothing.
class LogFileGuard {
  public:
    LogFileGuard() = default;
    ~LogFileGuard();
    LogFileGuard(const LogFileGuard&) = delete;
    LogFileGuard& operator=(const LogFileGuard&) = delete;

    void lock();
    void unlock();

    // Called with the guard held: from now on it is shared with every process
    // that logs to logFileName.
    void Share(const std::string& logFileName);

  private:
    std::mutex Threads;
    void* Kernel = nullptr;  // Windows: the named mutex; null elsewhere
    void* Held = nullptr;    // the kernel mutex this holder waited for
};

}  // namespace qolt
