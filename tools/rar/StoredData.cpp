/*
 * Loads files into memory and makes their bytes ready to store. ReadStoredData fills in size,
 * bytes and checksum, EncryptStoredData then encrypts a batch in place, and PrepareStoredData
 * chains the two for one file. A file that cannot be read whole is reported in its Error field,
 * and encryption passes such an item over, so the rest of a batch still goes through.
 */
#include "StoredData.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "AesCbcTogether.h"
#include "Rar5Format.h"
#include "checksum/Crc32.h"
#include "platform/Files.h"

namespace qolt {

StoredData ReadStoredData(const std::string& path, uint64_t maxSize, bool padded, const Iv& iv,
                          DataBytes buffer) {
    StoredData out;
    out.DataIv = iv;
    out.Bytes = std::move(buffer);
    // Empty first, so that growing it takes exactly what this file needs.
    out.Bytes.clear();
    ReadOnlyFile file;
    if (!file.Open(path)) {
        out.Error = std::string("Cannot open ") + path + ": " + std::strerror(errno);
        return out;
    }
    if (file.Size() > maxSize) {
        out.Error = "File grew while archiving: " + path;
        return out;
    }
    out.Size = file.Size();
    // The new bytes stay unset until read or filled below; a padded file of 20 bytes gets 32.
    out.Bytes.resize(static_cast<size_t>(padded ? rar5::RoundUp16(out.Size) : out.Size));
    uint64_t got = 0;
    // A read may return less than asked for, so it is repeated for the rest. An early end of file
    // breaks out and is caught by the comparison after the loop.
    while (got < out.Size) {
        const long n = file.Read(out.Bytes.data() + got, static_cast<size_t>(out.Size - got));
        if (n < 0) {
            out.Error = std::string("Read error in ") + path + ": " + std::strerror(errno);
            return out;
        }
        if (n == 0) break;
        got += static_cast<uint64_t>(n);
    }
    if (got != out.Size) {
        out.Error = "File changed while archiving: " + path;
        return out;
    }
    // Zeroes just the padding, bytes 20 to 31 in the case of 20 padded to 32; without padding the
    // range is empty.
    std::fill(out.Bytes.begin() + static_cast<std::ptrdiff_t>(out.Size), out.Bytes.end(), 0);
    out.Crc = Crc32(0, out.Bytes.data(), static_cast<size_t>(out.Size));
    return out;
}

void EncryptStoredData(const Rar5Keys& keys, StoredData* const* items, size_t count) {
    std::vector<CbcMessage> messages;
    messages.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        StoredData& item = *items[i];
        // The messages point into the items' own buffers, so those must not be resized before the
        // encryption returns.
        if (item.Error.empty() && !item.Bytes.empty())
            messages.push_back({item.Bytes.data(), item.Bytes.size(), item.DataIv});
    }
    EncryptCbcTogether(keys.Key, messages.data(), messages.size());
}

StoredData PrepareStoredData(const std::string& path, uint64_t maxSize, const Rar5Keys* keys,
                             const Iv& iv, DataBytes buffer) {
    StoredData out = ReadStoredData(path, maxSize, keys != nullptr, iv, std::move(buffer));
    StoredData* const one = &out;
    // The same test on keys chose the padding above, so data is encrypted only when it fills whole
    // blocks, as CBC needs.
    if (keys) EncryptStoredData(*keys, &one, 1);
    return out;
}

}  // namespace qolt
