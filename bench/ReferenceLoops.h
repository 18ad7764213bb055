#pragma once

#include <cstdint>
#include <string>

namespace qolt::bench {

struct LoopTally {
    uint64_t Files = 0;
    uint64_t Bytes = 0;     // sizes by stat, or bytes read for ReadEverything
    uint64_t Checksum = 0;  // keeps the work observable
};

// The floor: list the folder, stat each file and read its first 4 KB twice.
LoopTally StatAndReadTwice(const std::string& dir);

// The same loop with libjpeg's stdio source and jpeg_read_header in place of the reads.
LoopTally StatAndParseTwice(const std::string& dir);

// The floor for a pool of threads: the folder listed first, then its files taken
// in turn by threads, each stat'd and its first 4 KB read reads times.
LoopTally StatAndReadParallel(const std::string& dir, unsigned threads, int reads);

// The floor of a check that reads each photo whole: the folder listed first,
// then its files taken in turn by threads, each opened, fstat'd and read to
// its end with pread (one byte beyond its size, as the check reads), no parsing.
LoopTally WholeReadParallel(const std::string& dir, unsigned threads);

// Reads every byte of every file once.
LoopTally ReadEverything(const std::string& dir);

}  // namespace qolt::bench
