#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/OwnedFd.h"

namespace qolt {

// The bytes of an archive, read front to back. Remaining() lets a reader
// check every length it is told before acting on it.
class ArchiveInput {
  public:
    virtual ~ArchiveInput() = default;
    // Exactly size bytes, or false (end of input or a read error).
    [[nodiscard]] virtual bool ReadExact(void* out, size_t size) = 0;
    [[nodiscard]] virtual bool Skip(uint64_t size) = 0;
    virtual uint64_t Remaining() const = 0;
    // Bytes read or skipped since the start.
    virtual uint64_t Position() const = 0;
    // Empty unless a read error (not the end of input) occurred.
    virtual const std::string& ErrorText() const = 0;
    // Exactly size bytes from offset, independent of the reading position;
    // safe to call from several threads at once. On failure error holds the
    // read error, or stays empty at the end of input.
    [[nodiscard]] virtual bool ReadAt(uint64_t offset, void* out, size_t size,
                                      std::string& error) const = 0;
};

class MemoryInput : public ArchiveInput {
  public:
    MemoryInput(const void* data, size_t size)
        : Data(static_cast<const uint8_t*>(data)), Size(size) {}
    [[nodiscard]] bool ReadExact(void* out, size_t size) override;
    [[nodiscard]] bool Skip(uint64_t size) override;
    uint64_t Remaining() const override { return Size - Pos; }
    uint64_t Position() const override { return Pos; }
    const std::string& ErrorText() const override { return Error; }
    [[nodiscard]] bool ReadAt(uint64_t offset, void* out, size_t size,
                              std::string& error) const override;

  private:
    const uint8_t* Data;
    size_t Size;
    size_t Pos = 0;
    std::string Error;
};

// A file read through a large buffer; big reads go straight to the caller.
class FileInput : public ArchiveInput {
  public:
    FileInput() = default;
    FileInput(const FileInput&) = delete;
    FileInput& operator=(const FileInput&) = delete;

    // Only regular files open; a FIFO or device is refused without blocking.
    // A reader that passes over the data (it is read elsewhere) wants a small buffer.
    [[nodiscard]] bool Open(const std::string& path, size_t bufferSize = size_t{1} << 20);
    [[nodiscard]] bool ReadExact(void* out, size_t size) override;
    [[nodiscard]] bool Skip(uint64_t size) override;
    uint64_t Remaining() const override { return Size - Consumed; }
    uint64_t Position() const override { return Consumed; }
    const std::string& ErrorText() const override { return Error; }
    [[nodiscard]] bool ReadAt(uint64_t offset, void* out, size_t size,
                              std::string& error) const override;

  private:
    bool Fill();
    bool ReadRaw(uint8_t* out, size_t size);

    OwnedFd File;
    uint64_t Size = 0;
    uint64_t Consumed = 0;  // bytes handed out or skipped
    uint64_t FilePos = 0;   // where the next read(2) starts
    std::vector<uint8_t> Buffer;
    size_t BufStart = 0;
    size_t BufEnd = 0;
    std::string Error;
};

}  // namespace qolt
