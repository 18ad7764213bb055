// bench-corpus check DIR FILES [SEED] | pack DIR MEGABYTES [SEED] | photos DIR FILES MEGABYTES
// [SEED]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "Corpus.h"

namespace {

// Used when no SEED is given, so runs with the same amounts write the same photos.
constexpr uint64_t DefaultSeed = 20240611;

int Usage() {
    std::fprintf(stderr,
                 "usage: bench-corpus check DIR FILES [SEED]\n"
                 "       bench-corpus pack DIR MEGABYTES [SEED]\n"
                 "       bench-corpus photos DIR FILES MEGABYTES [SEED]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return Usage();
    const std::string mode = argv[1], dir = argv[2];
    // How many numbers follow DIR, which also fixes where the seed stands: argv[4] for check and
    // pack, argv[5] for photos. An unknown mode counts as one here and is turned away in the last
    // branch below.
    const int amounts = mode == "photos" ? 2 : 1;
    // The seed is optional, so check and pack accept an argc of 4 or 5, photos 5 or 6.
    if (argc < 3 + amounts || argc > 4 + amounts) return Usage();
    const unsigned long long amount = std::strtoull(argv[3], nullptr, 10);
    const unsigned long long megabytes = amounts == 2 ? std::strtoull(argv[4], nullptr, 10) : 0;
    const uint64_t seed =
        argc == 4 + amounts ? std::strtoull(argv[3 + amounts], nullptr, 10) : DefaultSeed;
    const auto start = std::chrono::steady_clock::now();
    try {
        qolt::bench::CorpusStats stats;
        if (mode == "check") {
            stats = qolt::bench::WriteCheckCorpus(dir, amount, seed);
        } else if (mode == "pack") {
            // Megabytes are counted as 1048576 bytes, matching the MiB printed at the end.
            stats = qolt::bench::WritePackCorpus(dir, amount * 1024 * 1024, seed);
        } else if (mode == "photos") {
            stats = qolt::bench::WritePhotoCorpus(dir, amount, megabytes * 1024 * 1024, seed);
        } else {
            // Reached before any directory or file has been created.
            return Usage();
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf(
            "%s: %zu files, %.1f MiB, %zu progressive, %zu with EXIF, %zu not JPEG, %.1f s\n",
            dir.c_str(), stats.Files, static_cast<double>(stats.Bytes) / (1024 * 1024),
            stats.Progressive, stats.WithExif, stats.NotJpeg, seconds);
    } catch (const std::exception& e) {
        // Files written before the error stay in DIR.
        std::fprintf(stderr, "bench-corpus: %s\n", e.what());
        return 1;
    }
    return 0;
}
