/*
 * Reads offered photos on worker threads into slots numbered by order of offer. Offer gathers
 * names into a batch, Hand queues it and starts the threads the first time, Work fills the slots,
 * and Finish joins the threads before moving the readings out. The mutex guards the queue; a slot
 * needs no lock, as it belongs to one batch and is collected only after the join.
 */
#include "EarlyReads.h"

#include <utility>

namespace qolt {
namespace {

constexpr size_t BatchSize = 16;

}  // namespace

EarlyReads::EarlyReads(int dirFd, unsigned threads, size_t capacity, BeforeReadHook beforeRead,
                       const CancelFlag* cancel)
    : DirFd(dirFd),
      Threads(threads),
      Capacity(threads > 0 ? capacity : 0),
      BeforeRead(std::move(beforeRead)),
      Cancel(cancel) {}

EarlyReads::~EarlyReads() {
    StopAndJoin();
}

void EarlyReads::Offer(size_t listed, std::string_view name) {
    const size_t slot = Pending.FirstSlot + Pending.NameEnds.size();
    if (slot >= Capacity || (Cancel && Cancel->IsRequested())) return;
    // Made at the first offer: a folder without photos costs nothing.
    if (Slots.empty()) {
        // Sized once, before a thread exists, so workers can write their slots without the vector
        // moving under them.
        Slots.resize(Capacity);
        Done.assign(Capacity, 0);
    }
    Slots[slot].Place = listed;
    Pending.Names.append(name);
    Pending.NameEnds.push_back(Pending.Names.size());
    // The last slot hands over a short batch: with a capacity of 20, slots 0 to 15 go first, then
    // 16 to 19.
    if (Pending.NameEnds.size() == BatchSize || slot + 1 == Capacity) Hand();
}

void EarlyReads::ListingDone() {
    // A folder listed before a batch was full is sorted in less time than the
    // threads would take to start.
    if (!Workers.empty() && !Pending.NameEnds.empty()) Hand();
}

void EarlyReads::Hand() {
    const size_t next = Pending.FirstSlot + Pending.NameEnds.size();
    {
        std::lock_guard lock(Mutex);
        Queue.push_back(std::move(Pending));
    }
    Pending = {};
    Pending.FirstSlot = next;
    if (!Workers.empty()) {
        Wake.notify_one();
        return;
    }
    Workers.reserve(Threads);
    for (unsigned i = 0; i < Threads; ++i) Workers.emplace_back([this] { Work(); });
}

void EarlyReads::Work() {
    std::string name;
    std::unique_lock lock(Mutex);
    for (;;) {
        Wake.wait(lock, [&] { return Stopping.load() || !Queue.empty(); });
        if (Stopping.load()) return;
        const Batch batch = std::move(Queue.front());
        Queue.pop_front();
        lock.unlock();
        // Names lie end to end: "a.jpg" and "bc.jpg" give ends 5 and 11, so the second is the 6
        // characters from 5.
        for (size_t i = 0, begin = 0; i < batch.NameEnds.size(); begin = batch.NameEnds[i++]) {
            if (Stopping.load(std::memory_order_relaxed) || (Cancel && Cancel->IsRequested()))
                break;
            name.assign(batch.Names, begin, batch.NameEnds[i] - begin);
            const size_t slot = batch.FirstSlot + i;
            // A reading that cannot be made here is left to the check's own turn.
            try {
                Slots[slot].Reading = ReadPhotoAt(DirFd, name, false, BeforeRead);
                // Set only after the reading is stored, so a throw leaves the slot out of Finish.
                Done[slot] = 1;
            } catch (...) {
            }
        }
        lock.lock();
    }
}

void EarlyReads::StopAndJoin() {
    {
        std::lock_guard lock(Mutex);
        // Set under the lock, or a worker about to wait could miss the wake-up and never be
        // joined.
        Stopping = true;
        Queue.clear();
    }
    Wake.notify_all();
    for (std::thread& worker : Workers) worker.join();
    Workers.clear();
}

std::vector<EarlyReading> EarlyReads::Finish() {
    StopAndJoin();
    std::vector<EarlyReading> made;
    size_t count = 0;
    for (const char done : Done) count += done != 0;
    made.reserve(count);
    for (size_t slot = 0; slot < Slots.size(); ++slot)
        if (Done[slot]) made.push_back(std::move(Slots[slot]));
    Slots = {};
    Done = {};
    return made;
}

}  // namespace qolt
