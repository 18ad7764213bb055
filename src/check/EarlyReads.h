#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "PhotoChecks.h"
#include "run-model/RunControl.h"

namespace qolt {

// A photo read before its turn.
struct EarlyReading {
    size_t Place = 0;  // in the listing, as offered
    PhotoReading Reading;
};

// Reads photos while the folder is still being listed and sorted, on threads
// of its own, so that the cores are not idle until the sort is done. Photos
// come in the order of the listing, not of the names: their readings are
// kept, at most capacity of them, until the check's turn comes to each.
// Nothing is read without threads, and nothing more once cancel is requested.
class EarlyReads {
  public:
    EarlyReads(int dirFd, unsigned threads, size_t capacity, BeforeReadHook beforeRead,
               const CancelFlag* cancel);
    ~EarlyReads();
    EarlyReads(const EarlyReads&) = delete;
    EarlyReads& operator=(const EarlyReads&) = delete;

    // The photo name, at place listed in the listing, is to be read while
    // there is room for its reading; the name is copied. Places only grow.
    void Offer(size_t listed, std::string_view name);

    // The listing is complete: what was offered last is read as well.
    void ListingDone();

    // Stops: photos offered and not yet begun are left unread, those being
    // read are waited for. The readings made, in listing order.
    [[nodiscard]] std::vector<EarlyReading> Finish();

  private:
    // Photos handed to a thread together: a lock and a wake-up for each
    // would cost more than the reads gain. Each names its slot by the order
    // it was offered in.
    struct Batch {
        size_t FirstSlot = 0;
        std::vector<size_t> NameEnds;
        std::string Names;
    };

    void Hand();
    void Work();
    void StopAndJoin();

    const int DirFd;
    const unsigned Threads;
    const size_t Capacity;
    const BeforeReadHook BeforeRead;
    const CancelFlag* const Cancel;
    Batch Pending;

    // Written by the thread that reads the slot's photo, read after the join.
    std::vector<EarlyReading> Slots;
    std::vector<char> Done;

    std::mutex Mutex;
    std::condition_variable Wake;
    std::deque<Batch> Queue;
    std::atomic<bool> Stopping{false};
    std::vector<std::thread> Workers;
};

}  // namespace qolt
