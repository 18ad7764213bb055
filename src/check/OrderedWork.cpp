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

class OrderedRun {
  public:
    OrderedRun(size_t count, size_t window, const std::function<void(size_t, size_t)>& produce)
        : Count(count), Window(window), Produce(produce), Ready(window, 0) {}

    // Stops and joins the workers however the run ends, an exception included.
    ~OrderedRun() { StopAndJoin(); }

    void Start(unsigned threads) {
        Workers.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) Workers.emplace_back([this] { Work(); });
    }

    // Waits until index is produced; false when a worker failed.
    bool WaitFor(size_t index) {
        std::unique_lock lock(Mutex);
        WaitingFor = index;
        ResultReady.wait(lock, [&] { return Ready[index % Window] || Error; });
        WaitingFor = NotWaiting;
        if (Error) return false;
        Ready[index % Window] = 0;
        return true;
    }

    void Consumed(size_t index) {
        {
            std::lock_guard lock(Mutex);
            ConsumedCount = index + 1;
        }
        SlotFree.notify_one();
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
    void Work() {
        for (;;) {
            size_t index;
            {
                std::unique_lock lock(Mutex);
                SlotFree.wait(
                    lock, [&] { return Stop || Next >= Count || Next < ConsumedCount + Window; });
                if (Stop || Next >= Count) return;
                index = Next++;
            }
            try {
                Produce(index, index % Window);
            } catch (...) {
                {
                    std::lock_guard lock(Mutex);
                    if (!Error) Error = std::current_exception();
                    Stop = true;
                }
                ResultReady.notify_all();
                SlotFree.notify_all();
                return;
            }
            bool wake;
            {
                std::lock_guard lock(Mutex);
                Ready[index % Window] = 1;
                wake = WaitingFor == index;
            }
            // Only the one result the consumer waits for is worth waking it.
            if (wake) ResultReady.notify_one();
        }
    }

    const size_t Count;
    const size_t Window;
    const std::function<void(size_t, size_t)>& Produce;

    std::mutex Mutex;
    std::condition_variable ResultReady;
    std::condition_variable SlotFree;
    std::vector<char> Ready;
    size_t Next = 0;
    size_t ConsumedCount = 0;
    size_t WaitingFor = NotWaiting;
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
    OrderedRun run(count, window, produce);
    run.Start(static_cast<unsigned>(std::min<size_t>(threads, count)));
    for (size_t i = 0; i < count; ++i) {
        if (!run.WaitFor(i)) {
            run.StopAndJoin();
            run.RethrowFailure();
        }
        const bool more = consume(i, i % window);
        if (!more) return false;  // the destructor stops and waits for the workers
        run.Consumed(i);
    }
    return true;
}

}  // namespace qolt
