#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AesCbc.h"
#include "ArchiveInput.h"
#include "ExitCode.h"
#include "Rar5Keys.h"

namespace qolt {

// Graded results: Failed concerns the current entry and reading can go on;
// Fatal ends the archive. Error() and ErrorText() hold the latest problem.
enum class ReadResult { Ok, End, Warning, Failed, Fatal };

struct EntryEncryption {
    uint64_t Version = 0;
    uint64_t Flags = 0;
    int KdfCount = 0;
    Salt EntrySalt{};
    Iv DataIv{};
    bool HasCheck = false;
    CheckValue Check{};
};

struct ReaderEntry {
    std::string Name;
    bool IsDirectory = false;
    uint64_t UnpackedSize = 0;
    uint64_t DataSize = 0;
    bool HasMtime = false;
    uint32_t Mtime = 0;
    bool HasCrc = false;
    uint32_t Crc = 0;
    uint64_t CompressionInfo = 0;
    uint64_t HostOs = 0;
    uint64_t Attributes = 0;
    bool Encrypted = false;
    EntryEncryption Encryption;
    bool HasHash = false;
    std::array<uint8_t, 32> Hash{};
    bool IsLink = false;

    int Method() const { return static_cast<int>((CompressionInfo >> 7) & 7); }
    bool IsStored() const { return (CompressionInfo & 0x3F) == 0 && Method() == 0; }
};

// Where one entry's data is and what checking it takes. Verify is false
// when there is nothing to check (a folder).
struct DataPlan {
    bool Verify = false;
    uint64_t Offset = 0;             // of the data area in the archive
    uint64_t DataSize = 0;           // bytes stored
    uint64_t PlainSize = 0;          // bytes after decryption that count
    const Rar5Keys* Keys = nullptr;  // null: not encrypted
    Iv DataIv{};
    bool WantHash = false;  // a BLAKE2sp hash is stored as well
};

struct Verdict {
    ReadResult Result = ReadResult::Ok;
    ExitCode Code = ExitCode::Ok;
    std::string Text;
};

// Compares what an entry's plain data hashed to with what its header holds.
Verdict JudgeData(const ReaderEntry& e, const DataPlan& plan, uint32_t crc,
                  const std::array<uint8_t, 32>& hash);

// Reads a RAR 5.0 archive of any origin and verifies stored entries. Every
// length in the file is checked against what is left before it is used.
class Rar5Reader {
  public:
    // keys may be shared between readers (derivations are slow on purpose).
    explicit Rar5Reader(ArchiveInput& in, KeyCache* keys = nullptr);

    // Signature, encryption header and main header. An empty password is none.
    [[nodiscard]] ReadResult Open(const SecretText& password);
    // The next file entry; End after the end-of-archive header.
    [[nodiscard]] ReadResult Next(ReaderEntry& entry);
    // Reads the current entry's data, hands the plain bytes to sink (when
    // given) and verifies its checksum. A sink returning false stops with Fatal.
    [[nodiscard]] ReadResult ReadData(const std::function<bool(const uint8_t*, size_t)>& sink);

    // ReadData in two halves, for a caller that checks the data elsewhere:
    // every check before the data, with the same results as ReadData; when Ok
    // with plan.Verify, the data is still unread and SkipPlannedData() passes it.
    [[nodiscard]] ReadResult PlanData(DataPlan& plan);
    [[nodiscard]] ReadResult SkipPlannedData();

    // Called with the input's position after each piece of data read.
    void SetProgress(std::function<void(uint64_t position)> progress) {
        Progress = std::move(progress);
    }

    // How much data ReadData reads at a time (1 MiB unless set).
    void SetChunkSize(size_t size) { ChunkSize = size; }

    bool HeadersEncrypted() const { return HeaderKeys != nullptr; }
    // CRC-32 of the plain data the latest ReadData went through.
    uint32_t LastDataCrc() const { return DataCrc; }
    ExitCode Error() const { return Code; }
    const std::string& ErrorText() const { return Text; }

  private:
    struct Block {
        uint64_t Type = 0;
        uint64_t Flags = 0;
        uint64_t DataSize = 0;
        std::vector<uint8_t> Bytes;  // from the type field to the end of the extra area
        size_t BodyStart = 0;        // type-specific fields
        size_t BodyEnd = 0;          // start of the extra area
    };

    [[nodiscard]] ReadResult ReadBlock(Block& block);
    [[nodiscard]] ReadResult ParseBlock(Block& block, uint64_t size);
    [[nodiscard]] ReadResult ParseFile(const Block& block, ReaderEntry& entry);
    [[nodiscard]] ReadResult OpenEncryption(const Block& block);
    const Rar5Keys* KeysFor(const std::string& what, const Salt& salt, int kdfCount,
                            const CheckValue* check, ReadResult& failure);
    [[nodiscard]] ReadResult SkipData();
    ReadResult Damaged(const std::string& text);
    ReadResult Report(ReadResult result, ExitCode code, const std::string& text);

    ArchiveInput& In;
    KeyCache OwnKeys;
    KeyCache* Keys;
    SecretText Password;
    const Rar5Keys* HeaderKeys = nullptr;
    AesCbc Cipher;
    bool Opened = false;
    bool Ended = false;
    bool HaveEntry = false;
    bool DataPending = false;
    ReaderEntry Current;
    std::vector<uint8_t> Chunk;
    size_t ChunkSize = size_t{1} << 20;
    std::function<void(uint64_t)> Progress;
    uint32_t DataCrc = 0;

    ExitCode Code = ExitCode::Ok;
    std::string Text;
};

}  // namespace qolt
