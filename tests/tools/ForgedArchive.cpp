/*
 * Assembles RAR 5 archives in memory, field by field. ForgeArchive writes the signature, a main
 * header, each entry's header with its raw data behind it, and an end header, and passes every
 * header through Frame for its size and CRC. The record builders make the bytes for an entry's
 * Extra: a ForgedEncryption body goes into ForgedRecord first.
 */
#include "ForgedArchive.h"

#include <openssl/sha.h>
#include <zlib.h>

#include "Rar5Format.h"
#include "Vint.h"

namespace qolt::test {
namespace {

// The size counts the fields alone, while the CRC covers size and fields. Three field bytes thus
// give 4 + 1 + 3 = 8 bytes.
std::string Frame(const std::string& fields) {
    std::string sized;
    PutVint(sized, fields.size());
    sized += fields;
    std::string out;
    PutU32(out, Crc32(sized));
    return out + sized;
}

}  // namespace

uint32_t Crc32(const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32_z(0, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// The size counts the type as well: a one-byte type and a 3-byte body are stored as size 4, 5
// bytes in all.
std::string ForgedRecord(uint64_t type, const std::string& body) {
    std::string typed;
    PutVint(typed, type);
    typed += body;
    std::string out;
    PutVint(out, typed.size());
    return out + typed;
}

std::string ForgedEncryption(const Salt& salt, int kdfCount) {
    std::string body;
    PutVint(body, 0);  // AES-256
    PutVint(body, rar5::EncryptionHasCheck);
    body.push_back(static_cast<char>(kdfCount));
    PutBytes(body, salt.data(), salt.size());
    const uint8_t iv[16] = {};
    PutBytes(body, iv, sizeof iv);
    uint8_t check[8];
    // Made from the salt alone, so no password is expected to match it. A salt starting with 31
    // gives 31 * 7 + 0 = 217 first.
    for (int i = 0; i < 8; ++i) check[i] = static_cast<uint8_t>(salt[i] * 7 + i);
    uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256(check, sizeof check, digest);
    PutBytes(body, check, sizeof check);
    PutBytes(body, digest, 4);
    return body;
}

std::string ForgeArchive(const std::vector<ForgedEntry>& entries) {
    std::string out(reinterpret_cast<const char*>(rar5::Signature), sizeof rar5::Signature);
    std::string main;
    PutVint(main, rar5::MainHeader);
    PutVint(main, 0);
    PutVint(main, 0);
    out += Frame(main);
    for (const ForgedEntry& e : entries) {
        std::string fields;
        PutVint(fields, rar5::FileHeader);
        // Flags and optional fields must agree, or a reader takes each later field from the wrong
        // place. The data flag is always set, so an entry without data still writes a size of 0.
        PutVint(fields, rar5::HasDataArea | (e.Extra.empty() ? 0 : rar5::HasExtraArea));
        if (!e.Extra.empty()) PutVint(fields, e.Extra.size());
        PutVint(fields, e.Data.size());
        PutVint(fields,
                (e.Directory ? rar5::FileIsDirectory : 0) | (e.HasCrc ? rar5::FileHasCrc : 0));
        PutVint(fields, e.UnpackedSize);
        PutVint(fields,
                e.Directory ? rar5::WindowsDirectoryAttribute : rar5::WindowsArchiveAttribute);
        if (e.HasCrc) PutU32(fields, e.Crc);
        PutVint(fields, 0);  // stored
        PutVint(fields, 0);  // Windows
        PutVint(fields, e.Name.size());
        fields += e.Name;
        // Extra is the end of the framed header and falls under its CRC; the data follows the
        // frame and does not.
        fields += e.Extra;
        out += Frame(fields);
        out += e.Data;
    }
    std::string end;
    PutVint(end, rar5::EndHeader);
    PutVint(end, 0);
    PutVint(end, 0);
    return out + Frame(end);
}

}  // namespace qolt::test
