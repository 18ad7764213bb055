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
// buffer's memory when it has room enough, and checksums it. With padded its
// data area is zero-padded to whole AES blocks, ready for EncryptStoredData.
StoredData ReadStoredData(const std::string& path, uint64_t maxSize, bool padded, const Iv& iv,
                          DataBytes buffer = {});

// Encrypts the padded data areas of those read whole, each from its own IV,
// several at once (which is quicker than one after the other).
void EncryptStoredData(const Rar5Keys& keys, StoredData* const* items, size_t count);

// One file read, checksummed and, with keys, encrypted.
StoredData PrepareStoredData(const std::string& path, uint64_t maxSize, const Rar5Keys* keys,
                             const Iv& iv, DataBytes buffer = {});

}  // namespace qolt
