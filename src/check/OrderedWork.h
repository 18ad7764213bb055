#pragma once

#include <cstddef>
#include <functional>

namespace qolt {

// Runs produce(index, slot) for every index in [0, count) on `threads` worker
// threads and on the calling thread, which produces whenever it would
// otherwise wait (0 threads: the calling thread alone, one index at a time),
// and consume(index, slot) on the calling thread in index order. slot = index % window names the
// caller's storage for one result; at most `window` results are produced and
// not yet consumed, so memory stays flat however large count is.
//
// consume returns false to stop: no further produce starts, those running are
// waited for, and the call returns false. An exception from produce stops the
// run the same way and is rethrown on the calling thread once every worker has ended.
[[nodiscard]] bool RunOrdered(size_t count, unsigned threads, size_t window,
                              const std::function<void(size_t index, size_t slot)>& produce,
                              const std::function<bool(size_t index, size_t slot)>& consume);

}  // namespace qolt
