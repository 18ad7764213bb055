#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace qolt {

// Asks the kernel, on a thread of its own, to start writing a file's bytes to
// the disk as they are written, so that the writing thread neither pays for
// submitting them nor finds them all waiting at its fsync. Only a head start:
// fsync is still what makes the file durable, and reports any error.
class BackgroundWriteback {
  public:
    // fd must stay open until this is destroyed.
    explicit BackgroundWriteback(int fd);
    // Waits for the request in progress, if any; the rest is left to fsync.
    ~BackgroundWriteback();
    BackgroundWriteback(const BackgroundWriteback&) = delete;
    BackgroundWriteback& operator=(const BackgroundWriteback&) = delete;

    // Every byte before end has been written.
    void WrittenUpTo(uint64_t end);

  private:
    void Run();

    const int Fd;
    std::mutex Lock;
    std::condition_variable Wake;
    uint64_t Written = 0;
    bool Stopping = false;
    std::thread Thread;  // last, so that it starts once the rest is ready
};

}  // namespace qolt
