#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BackgroundWriteback.h"
#include "OutputSink.h"

namespace qolt {

// An archive under construction: an unnamed file in the target's folder
// (or, where the file system cannot make one, a short hidden name there),
// written through a large buffer (large pieces skip it), handed to the disk in
// steps as it grows, flushed to disk and given the target's name by Commit(). Destroyed
// uncommitted, or when the process dies, it leaves nothing behind. The archive gets no permission
// bits for other users: 0640 & ~umask at most.
class TempArchiveFile : public OutputSink {
  public:
    // The end of ErrorText() when the final rename was refused for longer than
    // the platform's sharing retry: another program (a scanner) held the file.
    static constexpr const char* HeldByAnotherProgram = "the file is held by another program";

    TempArchiveFile() = default;
    ~TempArchiveFile() override;
    TempArchiveFile(const TempArchiveFile&) = delete;
    TempArchiveFile& operator=(const TempArchiveFile&) = delete;

    // False when the temporary file cannot be made (ErrorText() says why).
    [[nodiscard]] bool Create(const std::string& target);
    // Pretend the disk fills up after this many bytes (a test seam).
    void SetSpaceLimit(uint64_t bytes) { SpaceLimit = bytes; }
    [[nodiscard]] bool Commit();
    void Discard();

    [[nodiscard]] bool Write(const void* data, size_t size) override;
    [[nodiscard]] bool WriteAt(uint64_t offset, const void* data, size_t size) override;
    uint64_t Position() const override { return Flushed + Buffer.size(); }
    const std::string& ErrorText() const override { return Error; }

    // The hidden name used instead of an unnamed file; empty for an unnamed one.
    const std::string& TempPath() const { return Temp; }
    // Test seam: behave as on a file system without unnamed files.
    void AvoidUnnamedFiles() { UnnamedAllowed = false; }
    // Test seam: called with the temporary path between its close and the final
    // rename, where a virus scanner opens a fresh file.
    void SetBeforeRename(std::function<void(const std::string& temp)> hook) {
        BeforeRename = std::move(hook);
    }

  private:
    static constexpr size_t BufferSize = size_t{1} << 20;
    // A piece this large goes to the file with the buffer in one gathered write
    // rather than being copied into it first.
    static constexpr size_t DirectWriteSize = size_t{64} << 10;

    [[nodiscard]] bool Flush();
    [[nodiscard]] bool WriteFd(uint64_t offset, const void* data, size_t size);
    // The buffer, then data, at the end of what is on disk.
    [[nodiscard]] bool WriteFdAfterBuffer(const void* data, size_t size);
    void StartWriteback();
    bool Fail(const std::string& what, int err);
    [[nodiscard]] bool Publish();
    void ForgetTemp();

    int Fd = -1;
    int DirFd = -1;
    bool UnnamedAllowed = true;
    std::string Target;
    std::string TargetName;  // the last part of Target, within DirFd
    std::string TempName;    // a hidden name within DirFd; empty while unnamed
    std::string Temp;        // TempName with the folder, for the signal handler
    std::vector<uint8_t> Buffer;
    uint64_t Flushed = 0;
    uint64_t WritebackFrom = 0;  // where the disk has not yet been asked to write
    std::unique_ptr<BackgroundWriteback> Writeback;
    uint64_t SpaceLimit = UINT64_MAX;
    std::function<void(const std::string&)> BeforeRename;
    std::string Error;
};

}  // namespace qolt
