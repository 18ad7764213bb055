#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "AesCbc.h"
#include "ExitCode.h"
#include "OutputSink.h"
#include "RandomSource.h"
#include "Rar5Keys.h"
#include "SecretText.h"
#include "StoredData.h"

namespace qolt {

struct WriterOptions {
    SecretText Password;          // empty: nothing is encrypted
    bool EncryptHeaders = false;  // -hp rather than -p
    int KdfCount = 15;
};

struct EntryInfo {
    std::string Name;  // UTF-8, "/" between folders
    bool IsDirectory = false;
    uint64_t Size = 0;
    uint32_t Mtime = 0;  // Unix seconds
};

// Writes a RAR 5.0 archive of stored entries. The key is derived once in
// Begin(); every header and every file gets its own IV. A failed call
// leaves the writer failed: Error() and ErrorText() tell why.
class Rar5Writer {
  public:
    Rar5Writer(OutputSink& out, RandomSource& random);
    ~Rar5Writer();

    [[nodiscard]] bool Begin(const WriterOptions& options);
    [[nodiscard]] bool AddDirectory(const EntryInfo& info);

    // A file streamed in pieces: BeginFile, WriteData until info.Size bytes, EndFile.
    [[nodiscard]] bool BeginFile(const EntryInfo& info);
    // Consumes the buffer: it may be encrypted in place.
    [[nodiscard]] bool WriteData(uint8_t* data, size_t size);
    [[nodiscard]] bool EndFile();

    // A file whose data area was made ready beforehand with Keys() and NewIv().
    [[nodiscard]] bool AddStored(const EntryInfo& info, const StoredData& data);

    [[nodiscard]] bool Finish();

    // Null when the archive is not encrypted.
    const Rar5Keys* Keys() const { return HaveKeys ? &DerivedKeys : nullptr; }
    Iv NewIv();

    ExitCode Error() const { return Code; }
    const std::string& ErrorText() const { return Text; }

  private:
    std::string FileHeader(const EntryInfo& info, uint64_t dataSize, uint32_t crc,
                           const Iv* dataIv) const;
    size_t StoredHeaderSize(size_t plainSize) const;
    std::string SealHeader(const std::string& plain, const Iv& iv);
    [[nodiscard]] bool EmitHeader(const std::string& plain);
    [[nodiscard]] bool Put(const void* data, size_t size);
    bool Fail(ExitCode code, const std::string& text);

    OutputSink& Out;
    RandomSource& Random;
    WriterOptions Options;
    bool HaveKeys = false;
    Rar5Keys DerivedKeys;
    Salt ArchiveSalt{};
    AesCbc HeaderCipher;

    // The file being streamed.
    struct Streaming {
        EntryInfo Info;
        Iv DataIv{};
        Iv HeaderIv{};
        uint64_t HeaderOffset = 0;
        uint64_t Written = 0;
        uint32_t Crc = 0;
        uint8_t Carry[16]{};
        size_t CarrySize = 0;
        AesCbc Cipher;
    };
    std::unique_ptr<Streaming> Current;

    ExitCode Code = ExitCode::Ok;
    std::string Text;
};

}  // namespace qolt
