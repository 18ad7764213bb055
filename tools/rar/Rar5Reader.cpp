/*
 * Reads a RAR 5.0 archive front to back and extracts its stored entries. Open checks the
 * signature, sets up header decryption if needed and passes the main header; Next then walks the
 * blocks to each file header, and ReadData delivers that entry's bytes and judges their checksums.
 * Between calls the reader stands either at a block start or, while DataPending is set, at the
 * start of the current entry's data. Failures go through Report, which keeps the exit code and
 * message for the caller.
 */
#include "Rar5Reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <exception>

#include "Blake2sp.h"
#include "Rar5Format.h"
#include "Vint.h"
#include "checksum/Crc32.h"

namespace qolt {
namespace {

uint32_t Crc(const uint8_t* data, size_t size) {
    return static_cast<uint32_t>(crc32_z(0, data, size));
}

}  // namespace

// Without a cache from the caller the reader uses its own. A shared one carries both its derived
// keys and its spent budget from reader to reader.
Rar5Reader::Rar5Reader(ArchiveInput& in, KeyCache* keys) : In(in), Keys(keys ? keys : &OwnKeys) {}

// Records why a call did not succeed and hands the result back, so callers can report and return
// in one step. Successful calls do not clear the earlier code and text.
ReadResult Rar5Reader::Report(ReadResult result, ExitCode code, const std::string& text) {
    Code = code;
    Text = text;
    return result;
}

// A failed read looks just like a truncated archive at the place that notices it, so the input is
// asked first: its own error gives a fatal code instead of a checksum one.
ReadResult Rar5Reader::Damaged(const std::string& text) {
    if (!In.ErrorText().empty())
        return Report(ReadResult::Fatal, ExitCode::Fatal, "Read error: " + In.ErrorText());
    return Report(ReadResult::Fatal, ExitCode::Checksum, text);
}

// Must succeed before Next is called. The password is kept, because encrypted entries derive their
// own keys from it later.
ReadResult Rar5Reader::Open(const SecretText& password) {
    Password = password;
    uint8_t sig[8] = {};
    // Asks for no more than is there, so that a file of exactly seven bytes can still be
    // recognised as RAR 4.x.
    const size_t have = static_cast<size_t>(std::min<uint64_t>(8, In.Remaining()));
    if (!In.ReadExact(sig, have) || have < 7)
        return Report(ReadResult::Fatal, ExitCode::Fatal, "Not a RAR archive");
    if (std::memcmp(sig, rar5::Rar4Signature, 7) == 0)
        return Report(ReadResult::Fatal, ExitCode::Fatal,
                      "RAR 4.x archive: only RAR 5.0 is supported");
    if (have < 8 || std::memcmp(sig, rar5::Signature, 8) != 0)
        return Report(ReadResult::Fatal, ExitCode::Fatal, "Not a RAR archive");

    Block block;
    ReadResult r = ReadBlock(block);
    if (r != ReadResult::Ok) return r;
    // An encryption header precedes the main header. OpenEncryption sets HeaderKeys, and from then
    // on ReadBlock expects each block to be encrypted, starting with the main header read here.
    if (block.Type == rar5::EncryptionHeader) {
        r = OpenEncryption(block);
        if (r != ReadResult::Ok) return r;
        r = ReadBlock(block);
        if (r != ReadResult::Ok) return r;
    }
    if (block.Type != rar5::MainHeader) return Damaged("Main archive header missing");
    // Only the flags are needed from the main header; whatever follows them in the body is left
    // unread.
    ByteCursor c(block.Bytes.data() + block.BodyStart, block.BodyEnd - block.BodyStart);
    uint64_t archiveFlags = 0;
    if (!c.Vint(archiveFlags)) return Damaged("Main archive header damaged");
    if (archiveFlags & rar5::ArchiveIsVolume)
        return Report(ReadResult::Fatal, ExitCode::Fatal, "Multivolume archives are not supported");
    if (block.DataSize > 0 && !In.Skip(block.DataSize)) return Damaged("Unexpected end of archive");
    Opened = true;
    return ReadResult::Ok;
}

// Turns the archive encryption header into HeaderKeys. The check value is optional; without it a
// wrong password shows only when the next header fails to decrypt into something valid.
ReadResult Rar5Reader::OpenEncryption(const Block& block) {
    ByteCursor c(block.Bytes.data() + block.BodyStart, block.BodyEnd - block.BodyStart);
    uint64_t version = 0, flags = 0;
    uint8_t kdf = 0;
    const uint8_t* salt = nullptr;
    if (!c.Vint(version) || !c.Vint(flags) || !c.Byte(kdf) || !c.Bytes(16, salt))
        return Damaged("Archive encryption header damaged");
    if (version != 0)
        return Report(ReadResult::Fatal, ExitCode::Fatal, "Unknown encryption method");
    CheckValue check{};
    const bool hasCheck = (flags & rar5::EncryptionHasCheck) != 0;
    if (hasCheck) {
        const uint8_t* p = nullptr;
        if (!c.Bytes(12, p)) return Damaged("Archive encryption header damaged");
        std::memcpy(check.data(), p, 12);
    }
    if (Password.Empty())
        return Report(ReadResult::Fatal, ExitCode::BadPassword,
                      "The archive headers are encrypted: a password is required");
    Salt s;
    std::memcpy(s.data(), salt, 16);
    ReadResult failure = ReadResult::Ok;
    HeaderKeys = KeysFor("archive headers", s, kdf, hasCheck ? &check : nullptr, failure);
    // KeysFor may call this a failure of one item, but without the header keys nothing further can
    // be read, so it becomes fatal. The code and text it reported stand.
    if (!HeaderKeys) return ReadResult::Fatal;
    return ReadResult::Ok;
}

// Gets the keys for one salt and count, or null with the reason already reported. The failure it
// gives is Failed when only this item is lost, and Fatal when the cache refuses, since its limits
// cover the whole archive. On success the failure value still reads Failed, so callers must test
// the pointer.
const Rar5Keys* Rar5Reader::KeysFor(const std::string& what, const Salt& salt, int kdfCount,
                                    const CheckValue* check, ReadResult& failure) {
    failure = ReadResult::Failed;
    if (kdfCount > MaxKdfCount) {
        Report(failure, ExitCode::Fatal, "Unsupported key derivation count for " + what);
        return nullptr;
    }
    // Done before the derivation: a damaged check value would otherwise be taken for a wrong
    // password, and only after all the rounds had been spent.
    if (check && !CheckValueIntact(*check)) {
        Report(failure, ExitCode::Checksum, "Password check value damaged for " + what);
        return nullptr;
    }
    const Rar5Keys* keys = nullptr;
    try {
        keys = Keys->Get(Password.View(), salt, kdfCount);
    } catch (const std::exception& e) {
        Report(failure, ExitCode::Fatal, e.what());
        return nullptr;
    }
    if (!keys) {
        Report(ReadResult::Fatal, ExitCode::Fatal, Keys->Refusal());
        failure = ReadResult::Fatal;
        return nullptr;
    }
    // The first 8 bytes suffice, as the last 4 are a checksum of them and were verified above.
    if (check && std::memcmp(keys->Check.data(), check->data(), 8) != 0) {
        Report(failure, ExitCode::BadPassword, "Wrong password for " + what);
        return nullptr;
    }
    return keys;
}

ReadResult Rar5Reader::ReadBlock(Block& block) {
    uint8_t head[16];
    uint64_t size = 0;
    size_t sizeLen = 0;
    uint32_t storedCrc = 0;
    if (HeaderKeys) {
        // Each encrypted header has its own IV in front. The first 16 bytes are decrypted alone
        // because the CRC and the size within them tell how much more to read.
        uint8_t ivBytes[16];
        if (!In.ReadExact(ivBytes, 16) || !In.ReadExact(head, 16))
            return Damaged("Unexpected end of archive");
        Iv iv;
        std::memcpy(iv.data(), ivBytes, 16);
        Cipher.StartDecrypt(HeaderKeys->Key, iv);
        Cipher.Update(head, head, 16);
        // Three bytes is the longest size field allowed, so a longer one fails here instead of
        // running on.
        ByteCursor c(head + 4, 3);
        if (!c.Vint(size)) return Damaged("Header damaged or wrong password");
        sizeLen = c.Offset();
        // With a one-byte size field saying 30, total is 4 + 1 + 30 = 35 and padded is 48: 32 more
        // bytes are read, and the last 13 are padding. The total is at least 5, so padded - 16
        // cannot go below zero.
        const uint64_t total = 4 + sizeLen + size;
        const uint64_t padded = rar5::RoundUp16(total);
        // Checked before the buffer is allocated, so a damaged size cannot ask for more memory
        // than the archive has bytes to fill.
        if (size > rar5::MaxHeaderSize || padded - 16 > In.Remaining())
            return Damaged("Header damaged or archive truncated");
        std::vector<uint8_t> plain(static_cast<size_t>(padded));
        std::memcpy(plain.data(), head, 16);
        if (padded > 16) {
            if (!In.ReadExact(plain.data() + 16, static_cast<size_t>(padded - 16)))
                return Damaged("Unexpected end of archive");
            // Continues the CBC chain from the first 16 bytes; starting the cipher again here
            // would garble the next block.
            Cipher.Update(plain.data() + 16, plain.data() + 16, static_cast<size_t>(padded - 16));
        }
        // The CRC does not cover the padding, so it is checked separately.
        for (uint64_t i = total; i < padded; ++i)
            if (plain[static_cast<size_t>(i)] != 0) return Damaged("Header padding damaged");
        storedCrc = static_cast<uint32_t>(plain[0]) | static_cast<uint32_t>(plain[1]) << 8 |
                    static_cast<uint32_t>(plain[2]) << 16 | static_cast<uint32_t>(plain[3]) << 24;
        // The CRC covers the size field and everything after it, but not its own four bytes.
        if (Crc(plain.data() + 4, static_cast<size_t>(total - 4)) != storedCrc)
            return Damaged("Header CRC error (damaged archive)");
        // Drops the CRC and the size field, so that ParseBlock finds the same layout as in the
        // plain case.
        block.Bytes.assign(plain.begin() + static_cast<long>(4 + sizeLen),
                           plain.begin() + static_cast<long>(total));
    } else {
        // CRC, then the size vint one byte at a time (at most 3 bytes).
        if (!In.ReadExact(head, 4)) return Damaged("Unexpected end of archive");
        storedCrc = static_cast<uint32_t>(head[0]) | static_cast<uint32_t>(head[1]) << 8 |
                    static_cast<uint32_t>(head[2]) << 16 | static_cast<uint32_t>(head[3]) << 24;
        for (;;) {
            if (sizeLen == 3) return Damaged("Header damaged");
            if (!In.ReadExact(head + 4 + sizeLen, 1)) return Damaged("Unexpected end of archive");
            const uint8_t b = head[4 + sizeLen];
            // Seven bits per byte, lowest first: 0x85 0x01 gives 5 + (1 << 7) = 133.
            size |= static_cast<uint64_t>(b & 0x7F) << (7 * sizeLen);
            ++sizeLen;
            if ((b & 0x80) == 0) break;
        }
        // Every header holds at least its type and flags.
        if (size < 2) return Damaged("Header damaged");
        // Tested before the resize, so the buffer never exceeds what is left of the archive.
        if (size > In.Remaining()) return Damaged("Header damaged or archive truncated");
        block.Bytes.resize(static_cast<size_t>(size));
        if (!In.ReadExact(block.Bytes.data(), block.Bytes.size()))
            return Damaged("Unexpected end of archive");
        // The size field and the body lie in different buffers, so the CRC is carried from one to
        // the other.
        uLong crc = crc32_z(0, head + 4, sizeLen);
        crc = crc32_z(crc, block.Bytes.data(), block.Bytes.size());
        if (static_cast<uint32_t>(crc) != storedCrc)
            return Damaged("Header CRC error (damaged archive)");
    }
    return ParseBlock(block, size);
}

// Splits a header into its common fields, its body and the extra area at its end. With size 50, an
// extra area of 20 and 4 bytes of common fields, the body is bytes 4 to 29 and the extra area 30
// to 49.
ReadResult Rar5Reader::ParseBlock(Block& block, uint64_t size) {
    ByteCursor c(block.Bytes.data(), static_cast<size_t>(size));
    uint64_t extraSize = 0;
    block.DataSize = 0;
    if (!c.Vint(block.Type) || !c.Vint(block.Flags)) return Damaged("Header damaged");
    if ((block.Flags & rar5::HasExtraArea) && !c.Vint(extraSize)) return Damaged("Header damaged");
    if ((block.Flags & rar5::HasDataArea) && !c.Vint(block.DataSize))
        return Damaged("Header damaged");
    // Keeps BodyEnd from falling before BodyStart; the callers subtract the two without a test.
    if (extraSize > c.Left()) return Damaged("Header damaged");
    block.BodyStart = c.Offset();
    block.BodyEnd = static_cast<size_t>(size - extraSize);
    // An archive cut off within a block's data is thus reported at its header, before any of the
    // data is used.
    if (block.DataSize > In.Remaining()) return Damaged("Unexpected end of archive");
    return ReadResult::Ok;
}

// Fills the entry from the body and then from the extra records. The body fields come in a fixed
// order, and the time and CRC are present only when their flags are set, so reading one wrongly
// would shift all that follow.
ReadResult Rar5Reader::ParseFile(const Block& block, ReaderEntry& e) {
    e = ReaderEntry{};
    ByteCursor c(block.Bytes.data() + block.BodyStart, block.BodyEnd - block.BodyStart);
    uint64_t fileFlags = 0, nameLen = 0;
    const uint8_t* name = nullptr;
    if (!c.Vint(fileFlags) || !c.Vint(e.UnpackedSize) || !c.Vint(e.Attributes))
        return Damaged("File header damaged");
    e.IsDirectory = (fileFlags & rar5::FileIsDirectory) != 0;
    e.HasMtime = (fileFlags & rar5::FileHasMtime) != 0;
    e.HasCrc = (fileFlags & rar5::FileHasCrc) != 0;
    if (e.HasMtime && !c.U32(e.Mtime)) return Damaged("File header damaged");
    if (e.HasCrc && !c.U32(e.Crc)) return Damaged("File header damaged");
    // The length is compared as 64 bits before the cast, which could cut it short where size_t is
    // smaller.
    if (!c.Vint(e.CompressionInfo) || !c.Vint(e.HostOs) || !c.Vint(nameLen) || nameLen > c.Left() ||
        !c.Bytes(static_cast<size_t>(nameLen), name))
        return Damaged("File header damaged");
    e.Name.assign(reinterpret_cast<const char*>(name), static_cast<size_t>(nameLen));
    e.DataSize = block.DataSize;
    // The field is read even when its value is void. The largest number stands for unknown, and
    // PlanData then rejects the entry because it cannot fit the data size.
    if (fileFlags & rar5::FileSizeUnknown) e.UnpackedSize = UINT64_MAX;

    // The extra area is a run of records, each led by its size. Each gets a cursor of its own, so
    // unknown types and unread tails are passed over without losing the start of the next record.
    ByteCursor x(block.Bytes.data() + block.BodyEnd, block.Bytes.size() - block.BodyEnd);
    while (x.Left() > 0) {
        uint64_t recSize = 0;
        const uint8_t* rec = nullptr;
        // A record of size 0 would have no room for its type.
        if (!x.Vint(recSize) || recSize == 0 || recSize > x.Left() ||
            !x.Bytes(static_cast<size_t>(recSize), rec))
            return Damaged("File header extra area damaged");
        ByteCursor r(rec, static_cast<size_t>(recSize));
        uint64_t type = 0;
        if (!r.Vint(type)) return Damaged("File header extra area damaged");
        if (type == rar5::EncryptionRecord) {
            EntryEncryption& enc = e.Encryption;
            uint8_t kdf = 0;
            const uint8_t *salt = nullptr, *iv = nullptr;
            if (!r.Vint(enc.Version) || !r.Vint(enc.Flags) || !r.Byte(kdf) || !r.Bytes(16, salt) ||
                !r.Bytes(16, iv))
                return Damaged("File encryption record damaged");
            enc.KdfCount = kdf;
            std::memcpy(enc.EntrySalt.data(), salt, 16);
            std::memcpy(enc.DataIv.data(), iv, 16);
            enc.HasCheck = (enc.Flags & rar5::EncryptionHasCheck) != 0;
            if (enc.HasCheck) {
                const uint8_t* check = nullptr;
                if (!r.Bytes(12, check)) return Damaged("File encryption record damaged");
                std::memcpy(enc.Check.data(), check, 12);
            }
            e.Encrypted = true;
        } else if (type == rar5::HashRecord) {
            uint64_t hashType = 0;
            const uint8_t* hash = nullptr;
            if (!r.Vint(hashType)) return Damaged("File hash record damaged");
            // Type 0 is the 32-byte hash that ReadData computes. Another type is ignored, leaving
            // the entry to its CRC, if it has one.
            if (hashType == 0) {
                if (!r.Bytes(32, hash)) return Damaged("File hash record damaged");
                std::memcpy(e.Hash.data(), hash, 32);
                e.HasHash = true;
            }
        } else if (type == rar5::RedirectionRecord) {
            // The target is not parsed; PlanData skips links with a warning.
            e.IsLink = true;
        }
    }
    return ReadResult::Ok;
}

// Moves past the current entry's data, at most once. The flag goes down first, so calling this
// again, or after a failed skip, does nothing.
ReadResult Rar5Reader::SkipData() {
    if (!DataPending) return ReadResult::Ok;
    DataPending = false;
    if (!In.Skip(Current.DataSize)) return Damaged("Unexpected end of archive");
    return ReadResult::Ok;
}

// Moves to the next file header, first skipping data the caller left unread. Once the end header
// has been seen each further call gives End without touching the input.
ReadResult Rar5Reader::Next(ReaderEntry& entry) {
    if (!Opened) return Report(ReadResult::Fatal, ExitCode::Fatal, "Archive not open");
    if (Ended) return ReadResult::End;
    ReadResult r = SkipData();
    if (r != ReadResult::Ok) return r;
    // Stays false if the coming header is damaged, so PlanData will not work from a half-parsed
    // entry.
    HaveEntry = false;
    for (;;) {
        Block block;
        r = ReadBlock(block);
        if (r != ReadResult::Ok) return r;
        if (block.Type == rar5::EndHeader) {
            Ended = true;
            return ReadResult::End;
        }
        if (block.Type == rar5::FileHeader) {
            r = ParseFile(block, Current);
            if (r != ReadResult::Ok) return r;
            // The caller gets a copy; the data calls work from Current.
            entry = Current;
            HaveEntry = true;
            DataPending = true;
            return ReadResult::Ok;
        }
        if (block.Type == rar5::MainHeader || block.Type == rar5::EncryptionHeader)
            return Damaged("Unexpected archive header");
        // Service headers (comment, quick open, recovery record) and unknown
        // blocks: their header CRC is checked, their data skipped.
        if (!In.Skip(block.DataSize)) return Damaged("Unexpected end of archive");
    }
}

// Decides whether the current entry's data can be read, and where it lies. Ok with Verify set
// means the data is still pending at plan.Offset; Ok without it means a folder, with nothing to
// read. Entries refused with Failed or Warning have had their data skipped, so the caller can go
// on with Next.
ReadResult Rar5Reader::PlanData(DataPlan& plan) {
    plan = DataPlan{};
    if (!HaveEntry || !DataPending)
        return Report(ReadResult::Fatal, ExitCode::Fatal, "No entry to read");
    const ReaderEntry& e = Current;
    const std::string& name = e.Name;
    // Skips before reporting, because a failed skip has its own message and must win: the next
    // header could not be found.
    auto skipWith = [&](ReadResult result, ExitCode code, const std::string& text) {
        const ReadResult s = SkipData();
        if (s != ReadResult::Ok) return s;
        return Report(result, code, text);
    };
    if (e.IsDirectory) {
        // Nothing of ours, nor RAR, writes a folder like this: its header was tampered with.
        if (e.DataSize > 0 || e.UnpackedSize != 0 || e.Encrypted)
            return skipWith(
                ReadResult::Failed, ExitCode::Checksum,
                "Damaged folder entry (it carries data, a size or encryption): " + name);
        return SkipData();
    }
    if (e.IsLink)
        return skipWith(ReadResult::Warning, ExitCode::Warning, "Link not supported: " + name);
    const Rar5Keys* keys = nullptr;
    if (e.Encrypted) {
        if (e.Encryption.Version != 0)
            return skipWith(ReadResult::Failed, ExitCode::Fatal, "Unknown encryption: " + name);
        if (Password.Empty())
            return skipWith(ReadResult::Failed, ExitCode::BadPassword,
                            "Encrypted file, a password is required: " + name);
        ReadResult failure = ReadResult::Ok;
        keys = KeysFor(name, e.Encryption.EntrySalt, e.Encryption.KdfCount,
                       e.Encryption.HasCheck ? &e.Encryption.Check : nullptr, failure);
        if (!keys) {
            // A fatal refusal ends the reading, so the data is not skipped.
            if (failure == ReadResult::Fatal) return failure;
            const ExitCode code = Code;
            const std::string text = Text;
            return skipWith(failure, code, text);
        }
    }
    if (!e.IsStored())
        return skipWith(
            ReadResult::Failed, ExitCode::Fatal,
            "Unsupported compression method " + std::to_string(e.Method()) + ": " + name);
    // Encrypted data is padded to whole 16-byte blocks with no block to spare: 20 plain bytes need
    // 32 stored ones (12 over), 16 need exactly 16. Plain stored data must match its size to the
    // byte.
    const bool sizesFit = keys ? e.DataSize % 16 == 0 && e.UnpackedSize <= e.DataSize &&
                                     e.DataSize - e.UnpackedSize < 16
                               : e.UnpackedSize == e.DataSize;
    if (!sizesFit)
        return skipWith(ReadResult::Failed, ExitCode::Checksum, "Damaged sizes: " + name);
    plan.Verify = true;
    // Nothing after the header has been consumed yet, so this is the first data byte.
    plan.Offset = In.Position();
    plan.DataSize = e.DataSize;
    plan.PlainSize = e.UnpackedSize;
    // Points into the key cache, so the plan must not outlive it.
    plan.Keys = keys;
    plan.DataIv = e.Encryption.DataIv;
    plan.WantHash = e.HasHash;
    return ReadResult::Ok;
}

// For callers that fetch the planned range themselves: brings the reader past it, as Next would
// also do.
ReadResult Rar5Reader::SkipPlannedData() {
    return SkipData();
}

// Streams the current entry through decryption, checksums and sink in chunks. The sink receives
// bytes before the checksums are known, so its output counts as good only once this returns Ok. An
// empty sink just tests the entry.
ReadResult Rar5Reader::ReadData(const std::function<bool(const uint8_t*, size_t)>& sink) {
    DataPlan plan;
    DataCrc = 0;
    const ReadResult planned = PlanData(plan);
    if (planned != ReadResult::Ok || !plan.Verify) return planned;
    // The loop consumes the data itself; left set, the flag would make Next skip the same number
    // of bytes again.
    DataPending = false;
    if (Chunk.size() != ChunkSize) Chunk.resize(ChunkSize);
    AesCbc& aes = Cipher;
    // The cipher is shared with the headers. That works because each header is fully decrypted
    // before its data begins, and each use starts anew with its own IV.
    if (plan.Keys) aes.StartDecrypt(plan.Keys->Key, plan.DataIv);
    Blake2sp blake;
    uLong crc = 0;
    uint64_t left = plan.DataSize;
    uint64_t plainLeft = plan.PlainSize;
    while (left > 0) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, Chunk.size()));
        if (!In.ReadExact(Chunk.data(), n)) return Damaged("Unexpected end of archive");
        left -= n;
        if (plan.Keys) aes.Update(Chunk.data(), Chunk.data(), n);
        // Leaves out the padding at the end: for 20 plain bytes in 32 stored ones, plain is 20 and
        // the last 12 bytes reach neither the checksums nor the sink.
        const size_t plain = static_cast<size_t>(std::min<uint64_t>(plainLeft, n));
        plainLeft -= plain;
        crc = Crc32(static_cast<uint32_t>(crc), Chunk.data(), plain);
        if (plan.WantHash) blake.Update(Chunk.data(), plain);
        if (sink && plain > 0 && !sink(Chunk.data(), plain))
            return Report(ReadResult::Fatal, ExitCode::Write, "Write error: " + Current.Name);
        if (Progress) Progress(In.Position());
    }
    std::array<uint8_t, 32> hash{};
    if (plan.WantHash) hash = blake.Final();
    // The CRC of the plain bytes as computed, before any tweak; it is set even when the verdict
    // below is a failure.
    DataCrc = static_cast<uint32_t>(crc);
    const Verdict v = JudgeData(Current, plan, static_cast<uint32_t>(crc), hash);
    if (v.Result == ReadResult::Ok) return ReadResult::Ok;
    return Report(v.Result, v.Code, v.Text);
}

// Compares computed checksums with the stored ones. It works from its arguments alone, so data
// read by other means than ReadData can be judged in the same way.
Verdict JudgeData(const ReaderEntry& e, const DataPlan& plan, uint32_t crc,
                  const std::array<uint8_t, 32>& hash) {
    const std::string& name = e.Name;
    // Tweaked checksums are stored after being keyed with HashKey, so the computed values go
    // through the same step before they are compared.
    const bool tweaked = plan.Keys && (e.Encryption.Flags & rar5::EncryptionTweaked);
    bool ok = true;
    if (e.HasCrc) {
        uint32_t value = crc;
        if (tweaked) value = TweakCrc(plan.Keys->HashKey, value);
        ok = value == e.Crc;
    }
    // Each checksum present must match; the hash is not looked at once the CRC has failed.
    if (ok && plan.WantHash) {
        std::array<uint8_t, 32> value = hash;
        if (tweaked) value = TweakHash(plan.Keys->HashKey, value);
        ok = value == e.Hash;
    }
    // Without a check value in the encryption record, a wrong password is first noticed here,
    // hence the wording for encrypted files.
    if (!ok)
        return {ReadResult::Failed, ExitCode::Checksum,
                e.Encrypted ? "Checksum error in the encrypted file " + name +
                                  ". Corrupt file or wrong password."
                            : "Checksum error in " + name};
    // The data has been delivered but nothing vouches for it, which makes this a warning and not a
    // success.
    if (!e.HasCrc && !plan.WantHash)
        return {ReadResult::Warning, ExitCode::Warning, "No checksum stored for " + name};
    return {};
}

}  // namespace qolt
