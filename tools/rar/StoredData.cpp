#include "StoredData.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "AesCbc.h"
#include "DataCrc.h"
#include "Rar5Format.h"
#include "platform/Files.h"

namespace qolt {

StoredData PrepareStoredData(const std::string& path, uint64_t maxSize, const Rar5Keys* keys,
                             const Iv& iv, DataBytes buffer) {
    StoredData out;
    out.DataIv = iv;
    out.Bytes = std::move(buffer);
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
    out.Bytes.resize(static_cast<size_t>(keys ? rar5::RoundUp16(out.Size) : out.Size));
    uint64_t got = 0;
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
    std::fill(out.Bytes.begin() + static_cast<std::ptrdiff_t>(out.Size), out.Bytes.end(), 0);
    out.Crc = DataCrc32(0, out.Bytes.data(), static_cast<size_t>(out.Size));
    if (keys && !out.Bytes.empty()) {
        AesCbc aes;
        aes.StartEncrypt(keys->Key, iv);
        aes.Update(out.Bytes.data(), out.Bytes.data(), out.Bytes.size());
    }
    return out;
}

}  // namespace qolt
