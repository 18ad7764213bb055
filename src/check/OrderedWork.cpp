#include "OrderedWork.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace qolt {
namespace {

constexpr size_t NotWaiting = static_cast<size_t>(-1);

// Indices are handed out in runs, fewer towards the end so that the last
// slow ones spread over every thread; a run never reaches past the window.
constexpr size_t LongestRun = 16;

class OrderedRun {
  public:
    OrderedRun(size_t count, size_t window, unsigned producers,
               const std::function<void(size_t, size_t)>& produce)
        : Count(count), Window(window), Producers(producers), Produce(produce), Ready(window, 0) {}

    // Stops and joins the workers however the run ends, an exception included.
    ~OrderedRun() { StopAndJoin(); }

    void Start(unsigned threads) {
        Workers.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) Workers.emplace_back([this] { Work(); });
    }

    // Marks everything before index consumed and waits until index is
    // produced, producing a run itself rather than sleeping while there is
    // work left to hand out: a consumer that slept for every result would
    // pay a thread wake-up per file. False when a worker failed.
    bool WaitFor(size_t index) {
        std::unique_lock lock(Mutex);
        ConsumedCount = index;
        // Workers that found the window full wait until half of it is free
        // again: waking them for every slot would cost more than the work.
        if (IdleWorkers > 0 &&
            FreeSlots() >= std::max<size_t>(1, std::min(Window / 2, Count - Next)))
            SlotFree.notify_all();
        while (!Ready[index % Window]) {
            if (Error) return false;
            size_t begin, end;
            if (ClaimRun(begin, end)) {
                lock.unlock();
                end = ProduceRun(begin, end);
                lock.lock();
                Publish(begin, end);
                continue;
            }
            WaitingFor = index;
            ResultReady.wait(lock);
            WaitingFor = NotWaiting;
        }
        Ready[index % Window] = 0;
        return true;
    }

    void StopAndJoin() {
        {
            std::lock_guard lock(Mutex);
            Stop = true;
        }
        SlotFree.notify_all();
        for (std::thread& worker : Workers) {
            if (worker.joinable()) worker.join();
        }
        Workers.clear();
    }

    void RethrowFailure() {
        if (Error) std::rethrow_exception(Error);
    }

  private:
    // Under the lock.
    size_t FreeSlots() const { return ConsumedCount + Window - Next; }

    // Under the lock.
    bool ClaimRun(size_t& begin, size_t& end) {
        const size_t limit = std::min(Count, ConsumedCount + Window);
        if (Stop || Next >= limit) return false;
        const size_t share = (Count - Next) / (4 * size_t{Producers});
        begin = Next;
        end = std::min(limit, begin + std::clamp<size_t>(share, 1, LongestRun));
        Next = end;
        return true;
    }

    // Without the lock; returns the end of what was produced. A failure is
    // kept for the consumer and stops the run.
    size_t ProduceRun(size_t begin, size_t end) {
        size_t i = begin;
        try {
            for (; i < end; ++i) Produce(i, i % Window);
        } catch (...) {
            std::lock_guard lock(Mutex);
            if (!Error) Error = std::current_exception();
            Stop = true;
        }
        return i;
    }

    // Under the lock.
    void Publish(size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) Ready[i % Window] = 1;
        if (Error || (WaitingFor >= begin && WaitingFor < end)) ResultReady.notify_one();
    }

    void Work() {
        std::unique_lock lock(Mutex);
        for (;;) {
            size_t begin, end;
            while (!ClaimRun(begin, end)) {
                if (Stop || Next >= Count) return;
                ++IdleWorkers;
                SlotFree.wait(lock);
                --IdleWorkers;
            }
            lock.unlock();
            end = ProduceRun(begin, end);
            lock.lock();
            Publish(begin, end);
            if (Error) SlotFree.notify_all();
        }
    }

    const size_t Count;
    const size_t Window;
    const unsigned Producers;
    const std::function<void(size_t, size_t)>& Produce;

    std::mutex Mutex;
    std::condition_variable ResultReady;
    std::condition_variable SlotFree;
    std::vector<char> Ready;
    size_t Next = 0;
    size_t ConsumedCount = 0;
    size_t WaitingFor = NotWaiting;
    unsigned IdleWorkers = 0;
    bool Stop = false;
    std::exception_ptr Error;
    std::vector<std::thread> Workers;
};

}  // namespace

bool RunOrdered(size_t count, unsigned threads, size_t window,
                const std::function<void(size_t index, size_t slot)>& produce,
                const std::function<bool(size_t index, size_t slot)>& consume) {
    if (window == 0) window = 1;
    if (threads == 0 || count <= 1) {
        for (size_t i = 0; i < count; ++i) {
            produce(i, i % window);
            if (!consume(i, i % window)) return false;
        }
        return true;
    }
    const unsigned workers = static_cast<unsigned>(std::min<size_t>(threads, count));
    OrderedRun run(count, window, workers + 1, produce);
    run.Start(workers);
    for (size_t i = 0; i < count; ++i) {
        if (!run.WaitFor(i)) {
            run.StopAndJoin();
            run.RethrowFailure();
        }
        // On false the destructor stops the workers and waits for them.
        if (!consume(i, i % window)) return false;
    }
    return true;
}

}  // namespace qolt
