#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qolt::bench {

struct CorpusStats {
    size_t Files = 0;
    uint64_t Bytes = 0;
    size_t Progressive = 0;
    size_t WithExif = 0;
    size_t NotJpeg = 0;
};

// An exam-photo folder of files entries: mostly 390x567 and 780x1134 JPEGs of
// 20-200 KB, some progressive, some with a large EXIF block, a few that are not
// JPEGs, and a Thumbs.db. The same seed gives the same folder, byte for byte.
CorpusStats WriteCheckCorpus(const std::string& dir, size_t files, uint64_t seed);

// Photos of the same kind, all valid, until the folder holds at least bytes.
CorpusStats WritePackCorpus(const std::string& dir, uint64_t bytes, uint64_t seed);

// Exactly files valid photos of the same kind, holding about bytes in all.
CorpusStats WritePhotoCorpus(const std::string& dir, size_t files, uint64_t bytes, uint64_t seed);

}  // namespace qolt::bench
