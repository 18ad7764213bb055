#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "OutputSink.h"

namespace qolt {

// An archive under construction: a temporary file beside the target,
// written through a large buffer, flushed to disk and renamed over the
// target by Commit(). Destroyed uncommitted, it removes itself.
class TempArchiveFile : public OutputSink {
  public:
    TempArchiveFile() = default;
    ~TempArchiveFile() override;
    TempArchiveFile(const TempArchiveFile&) = delete;
    TempArchiveFile& operator=(const TempArchiveFile&) = delete;

    // False when the temporary file cannot be made (ErrorText() says why).
    bool Create(const std::string& target);
    // Pretend the disk fills up after this many bytes (a test seam).
    void SetSpaceLimit(uint64_t bytes) { SpaceLimit = bytes; }
    bool Commit();
    void Discard();

    bool Write(const void* data, size_t size) override;
    bool WriteAt(uint64_t offset, const void* data, size_t size) override;
    uint64_t Position() const override { return Flushed + Buffer.size(); }
    const std::string& ErrorText() const override { return Error; }

    const std::string& TempPath() const { return Temp; }
    // Identity of the temporary file, so a folder walk can leave it out.
    uint64_t Device() const { return Dev; }
    uint64_t Inode() const { return Ino; }

  private:
    bool Flush();
    bool WriteFd(uint64_t offset, const void* data, size_t size);
    bool Fail(const std::string& what, int err);

    int Fd = -1;
    std::string Target;
    std::string Temp;
    std::vector<uint8_t> Buffer;
    uint64_t Flushed = 0;
    uint64_t SpaceLimit = UINT64_MAX;
    uint64_t Dev = 0;
    uint64_t Ino = 0;
    std::string Error;
};

}  // namespace qolt
