#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "Rar5Keys.h"

namespace qolt {

// Leaves bytes added by resize() unset: a data buffer is read into whole, so
// zeroing it first would only be one more pass over the data.
template <typename T>
struct UnsetOnResize : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UnsetOnResize<U>;
    };
    UnsetOnResize() = default;
    template <typename U>
    UnsetOnResize(const UnsetOnResize<U>&) noexcept {}

    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using DataBytes = std::vector<uint8_t, UnsetOnResize<uint8_t>>;

// One file's data area made ready in memory: read, checksummed and, with
// keys, zero-padded and encrypted. Done off the writing thread.
struct StoredData {
    Iv DataIv{};
    uint64_t Size = 0;  // the file's own length
    uint32_t Crc = 0;   // CRC32 of the file's bytes
    DataBytes Bytes;
    std::string Error;  // set when the file could not be read whole
};

// Reads the whole file at path (which must not exceed maxSize bytes), into
// buffer's memory when it has room enough.
StoredData PrepareStoredData(const std::string& path, uint64_t maxSize, const Rar5Keys* keys,
                             const Iv& iv, DataBytes buffer = {});

}  // namespace qolt
