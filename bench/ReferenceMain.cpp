// bench-reference stat-read|libjpeg|read-all DIR: one pass of a reference loop.
#include <cstdio>
#include <string>

#include "ReferenceLoops.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench-reference stat-read|libjpeg|read-all DIR\n");
        return 2;
    }
    const std::string mode = argv[1], dir = argv[2];
    qolt::bench::LoopTally tally;
    if (mode == "stat-read") {
        tally = qolt::bench::StatAndReadTwice(dir);
    } else if (mode == "libjpeg") {
        tally = qolt::bench::StatAndParseTwice(dir);
    } else if (mode == "read-all") {
        tally = qolt::bench::ReadEverything(dir);
    } else {
        std::fprintf(stderr, "bench-reference: unknown loop %s\n", mode.c_str());
        return 2;
    }
    std::printf("%llu files, %llu bytes, checksum %llu\n",
                static_cast<unsigned long long>(tally.Files),
                static_cast<unsigned long long>(tally.Bytes),
                static_cast<unsigned long long>(tally.Checksum));
    return tally.Files > 0 ? 0 : 1;
}
