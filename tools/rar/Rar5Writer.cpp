/*
 * Builds a RAR 5.0 archive front to back: Begin writes the signature and opening headers, then
 * come the entries, then Finish writes the end header. Each header is assembled as a byte string,
 * framed with its size and CRC, sealed with AES when header encryption is on, and passed to the
 * sink. A streamed file goes out as a zero-filled gap, its data and then the real header written
 * back over the gap, because the CRC is known only at the end. The first error sticks in Code, and
 * later entry calls return false without writing.
 */
#include "Rar5Writer.h"

#include <zlib.h>

#include <cstring>
#include <exception>

#include "Rar5Format.h"
#include "Vint.h"
#include "checksum/Crc32.h"

namespace qolt {
namespace {

// CRC32, header size and the fields: a complete plain header.
std::string FramePlain(const std::string& fields) {
    // The size field counts only the bytes after itself, while the CRC covers the size field too.
    // For 3 bytes of fields the size takes 1 byte and the CRC 4, so the header is 8 bytes long.
    std::string sized;
    PutVint(sized, fields.size());
    sized += fields;
    std::string out;
    PutU32(out, static_cast<uint32_t>(
                    crc32_z(0, reinterpret_cast<const uint8_t*>(sized.data()), sized.size())));
    return out + sized;
}

}  // namespace

Rar5Writer::Rar5Writer(OutputSink& out, RandomSource& random) : Out(out), Random(random) {}

Rar5Writer::~Rar5Writer() = default;

bool Rar5Writer::Fail(ExitCode code, const std::string& text) {
    // Only the first problem is kept, so a follow-on failure cannot hide its cause. The constant
    // false lets callers fail in one return statement.
    if (Code == ExitCode::Ok) {
        Code = code;
        Text = text;
    }
    return false;
}

bool Rar5Writer::Put(const void* data, size_t size) {
    if (Code != ExitCode::Ok) return false;
    if (!Out.Write(data, size)) return Fail(ExitCode::Write, Out.ErrorText());
    return true;
}

Iv Rar5Writer::NewIv() {
    Iv iv;
    Random.Fill(iv.data(), iv.size());
    return iv;
}

bool Rar5Writer::Begin(const WriterOptions& options) {
    Options = options;
    // Checked before anything is written; the count is later stored in headers as a single byte.
    if (Options.KdfCount < 0 || Options.KdfCount > MaxKdfCount)
        return Fail(ExitCode::Fatal, "Unsupported KDF count");
    if (!Put(rar5::Signature, sizeof rar5::Signature)) return false;
    if (!Options.Password.Empty()) {
        try {
            Random.Fill(ArchiveSalt.data(), ArchiveSalt.size());
            // One salt and one derivation serve the whole archive; entries differ only in their
            // IVs.
            DerivedKeys = DeriveRar5Keys(Options.Password.View(), ArchiveSalt, Options.KdfCount);
        } catch (const std::exception& e) {
            return Fail(ExitCode::Fatal, e.what());
        }
        // Set only once derivation has succeeded, so Keys() stays null if it throws.
        HaveKeys = true;
    } else {
        // Without a password there is no key to seal headers with, so the option is dropped here
        // and later code can test EncryptHeaders alone.
        Options.EncryptHeaders = false;
    }
    if (Options.EncryptHeaders) {
        std::string fields;
        PutVint(fields, rar5::EncryptionHeader);
        PutVint(fields, 0);  // header flags
        PutVint(fields, 0);  // AES-256
        PutVint(fields, rar5::EncryptionHasCheck);
        fields.push_back(static_cast<char>(Options.KdfCount));
        PutBytes(fields, ArchiveSalt.data(), ArchiveSalt.size());
        PutBytes(fields, DerivedKeys.Check.data(), DerivedKeys.Check.size());
        // Goes through Put rather than EmitHeader: a reader needs this salt and count to derive
        // the key, so this header has to stay in the clear.
        const std::string plain = FramePlain(fields);
        if (!Put(plain.data(), plain.size())) return false;
    }
    std::string main;
    PutVint(main, rar5::MainHeader);
    PutVint(main, 0);  // header flags
    PutVint(main, 0);  // archive flags
    return EmitHeader(FramePlain(main));
}

// Must match what SealHeader produces: a 16-byte IV plus the padded header. A 50-byte plain header
// takes 16 + 64 = 80 bytes.
size_t Rar5Writer::StoredHeaderSize(size_t plainSize) const {
    return Options.EncryptHeaders ? 16 + rar5::RoundUp16(plainSize) : plainSize;
}

std::string Rar5Writer::SealHeader(const std::string& plain, const Iv& iv) {
    std::string out(reinterpret_cast<const char*>(iv.data()), iv.size());
    std::string padded = plain;
    // The padding is added after framing, so neither the header's size field nor its CRC covers
    // it.
    padded.resize(rar5::RoundUp16(plain.size()), '\0');
    HeaderCipher.StartEncrypt(DerivedKeys.Key, iv);
    HeaderCipher.Update(reinterpret_cast<const uint8_t*>(padded.data()),
                        reinterpret_cast<uint8_t*>(padded.data()), padded.size());
    return out + padded;
}

bool Rar5Writer::EmitHeader(const std::string& plain) {
    if (!Options.EncryptHeaders) return Put(plain.data(), plain.size());
    const std::string sealed = SealHeader(plain, NewIv());
    return Put(sealed.data(), sealed.size());
}

// The length of the result does not depend on the value of crc, which is written as four fixed
// bytes. BeginFile relies on this to reserve room before the CRC is known.
std::string Rar5Writer::FileHeader(const EntryInfo& info, uint64_t dataSize, uint32_t crc,
                                   const Iv* dataIv) const {
    std::string extra;
    if (dataIv) {
        std::string record;
        PutVint(record, rar5::EncryptionRecord);
        PutVint(record, 0);  // AES-256
        // Headers in the clear would show the CRC of the contents: key it then.
        const bool tweak = !Options.EncryptHeaders;
        PutVint(record, rar5::EncryptionHasCheck | (tweak ? rar5::EncryptionTweaked : 0));
        record.push_back(static_cast<char>(Options.KdfCount));
        PutBytes(record, ArchiveSalt.data(), ArchiveSalt.size());
        PutBytes(record, dataIv->data(), dataIv->size());
        PutBytes(record, DerivedKeys.Check.data(), DerivedKeys.Check.size());
        PutVint(extra, record.size());
        extra += record;
        if (tweak) crc = TweakCrc(DerivedKeys.HashKey, crc);
    }
    std::string fields;
    PutVint(fields, rar5::FileHeader);
    PutVint(fields, rar5::HasDataArea | (extra.empty() ? 0 : rar5::HasExtraArea));
    if (!extra.empty()) PutVint(fields, extra.size());
    PutVint(fields, dataSize);
    PutVint(fields,
            rar5::FileHasMtime | rar5::FileHasCrc | (info.IsDirectory ? rar5::FileIsDirectory : 0));
    PutVint(fields, info.IsDirectory ? 0 : info.Size);
    PutVint(fields,
            info.IsDirectory ? rar5::WindowsDirectoryAttribute : rar5::WindowsArchiveAttribute);
    PutU32(fields, info.Mtime);
    PutU32(fields, crc);
    PutVint(fields, 0);  // stored: version 0, method 0
    PutVint(fields, 0);  // host OS Windows
    PutVint(fields, info.Name.size());
    fields += info.Name;
    fields += extra;
    return FramePlain(fields);
}

bool Rar5Writer::AddDirectory(const EntryInfo& info) {
    if (Code != ExitCode::Ok) return false;
    return EmitHeader(FileHeader(info, 0, 0, nullptr));
}

bool Rar5Writer::BeginFile(const EntryInfo& info) {
    if (Code != ExitCode::Ok) return false;
    if (Current) return Fail(ExitCode::Fatal, "BeginFile inside a file");
    Current = std::make_unique<Streaming>();
    Streaming& s = *Current;
    s.Info = info;
    if (HaveKeys) {
        s.DataIv = NewIv();
        s.Cipher.StartEncrypt(DerivedKeys.Key, s.DataIv);
    }
    // Drawn now but used by EndFile, which seals the final header with it.
    if (Options.EncryptHeaders) s.HeaderIv = NewIv();
    const uint64_t dataSize = HaveKeys ? rar5::RoundUp16(info.Size) : info.Size;
    const std::string placeholder = FileHeader(info, dataSize, 0, HaveKeys ? &s.DataIv : nullptr);
    // Reserves exactly the bytes the final header will fill. The placeholder uses the same name,
    // sizes and IV as the final header, so only the CRC differs.
    const std::string zeros(StoredHeaderSize(placeholder.size()), '\0');
    s.HeaderOffset = Out.Position();
    return Put(zeros.data(), zeros.size());
}

bool Rar5Writer::WriteData(uint8_t* data, size_t size) {
    if (Code != ExitCode::Ok) return false;
    if (!Current) return Fail(ExitCode::Fatal, "WriteData outside a file");
    Streaming& s = *Current;
    if (size > s.Info.Size - s.Written) return Fail(ExitCode::Fatal, "more data than announced");
    // The CRC is of the plain bytes, so it has to be taken before the buffer is encrypted in place
    // below.
    s.Crc = Crc32(s.Crc, data, size);
    s.Written += size;
    if (!HaveKeys) return Put(data, size);
    // Encryption works on whole 16-byte blocks, so a remainder waits in Carry. With 5 bytes
    // carried and 40 arriving, 11 complete the block, 16 of the other 29 go out directly and 13
    // are carried on.
    if (s.CarrySize > 0) {
        const size_t take = std::min(size, 16 - s.CarrySize);
        std::memcpy(s.Carry + s.CarrySize, data, take);
        s.CarrySize += take;
        data += take;
        size -= take;
        // The piece was too small to fill the block; everything in it is now in Carry.
        if (s.CarrySize < 16) return true;
        s.Cipher.Update(s.Carry, s.Carry, 16);
        s.CarrySize = 0;
        if (!Put(s.Carry, 16)) return false;
    }
    const size_t whole = size & ~size_t{15};
    if (whole > 0) {
        s.Cipher.Update(data, data, whole);
        if (!Put(data, whole)) return false;
    }
    s.CarrySize = size - whole;
    std::memcpy(s.Carry, data + whole, s.CarrySize);
    return true;
}

bool Rar5Writer::EndFile() {
    if (Code != ExitCode::Ok) return false;
    if (!Current) return Fail(ExitCode::Fatal, "EndFile outside a file");
    // Taking the state out of Current ends the file on every path from here, including the failing
    // ones.
    std::unique_ptr<Streaming> done = std::move(Current);
    Streaming& s = *done;
    // WriteData already refuses excess bytes, so this catches a file that came up short. Its size
    // is already fixed in the reserved header.
    if (s.Written != s.Info.Size) return Fail(ExitCode::Open, "File changed while archiving");
    if (HaveKeys && s.CarrySize > 0) {
        // Zeros fill the last block: a 20-byte file leaves 4 bytes carried, gets 12 zeros and
        // stores 32 bytes. The header keeps the size 20, which tells padding from content.
        std::memset(s.Carry + s.CarrySize, 0, 16 - s.CarrySize);
        s.Cipher.Update(s.Carry, s.Carry, 16);
        if (!Put(s.Carry, 16)) return false;
    }
    const uint64_t dataSize = HaveKeys ? rar5::RoundUp16(s.Info.Size) : s.Info.Size;
    const std::string plain = FileHeader(s.Info, dataSize, s.Crc, HaveKeys ? &s.DataIv : nullptr);
    const std::string stored = Options.EncryptHeaders ? SealHeader(plain, s.HeaderIv) : plain;
    // Overwrites the gap left by BeginFile; the length has to equal the reserved one, or the data
    // after it would be damaged or misplaced.
    if (!Out.WriteAt(s.HeaderOffset, stored.data(), stored.size()))
        return Fail(ExitCode::Write, Out.ErrorText());
    return true;
}

// Size and CRC are known up front, so the header is written once, ahead of the data, with no
// patching. The bytes must already be encrypted under Keys() with data.DataIv when the archive has
// a password.
bool Rar5Writer::AddStored(const EntryInfo& info, const StoredData& data) {
    if (Code != ExitCode::Ok) return false;
    if (!data.Error.empty()) return Fail(ExitCode::Open, data.Error);
    EntryInfo sized = info;
    // The size measured with the data replaces the caller's, so header and contents agree.
    sized.Size = data.Size;
    const uint64_t dataSize = HaveKeys ? rar5::RoundUp16(data.Size) : data.Size;
    // Tested before the header goes out, so a mismatch writes nothing. With keys, 20 plain bytes
    // must come as 32.
    if (data.Bytes.size() != dataSize) return Fail(ExitCode::Fatal, "data area of wrong size");
    if (!EmitHeader(FileHeader(sized, dataSize, data.Crc, HaveKeys ? &data.DataIv : nullptr)))
        return false;
    return Put(data.Bytes.data(), data.Bytes.size());
}

bool Rar5Writer::Finish() {
    if (Code != ExitCode::Ok) return false;
    // An open file still has zeros where its header belongs; EndFile has to fill them first.
    if (Current) return Fail(ExitCode::Fatal, "Finish inside a file");
    std::string end;
    PutVint(end, rar5::EndHeader);
    PutVint(end, 0);  // header flags
    PutVint(end, 0);  // last volume
    return EmitHeader(FramePlain(end));
}

}  // namespace qolt
