// bench-reference stat-read|libjpeg|read-all DIR
// bench-reference stat-read-parallel|stat-read-once-parallel|whole-read-parallel DIR THREADS
// One pass of a reference loop.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ReferenceLoops.h"

// Picks one loop by name, runs it once over a folder and prints its tally, without timing it. The
// argument count is checked against the mode's suffix first, and an unknown name is refused before
// any loop runs. The exit status is 2 for wrong usage, 1 when no file was counted and 0 otherwise.
int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool parallel = mode.ends_with("-parallel");
    // The count includes the program's name. Passing this check is what makes argv[2], and argv[3]
    // in a parallel mode, usable below.
    if (argc != (parallel ? 4 : 3)) {
        std::fprintf(stderr,
                     "usage: bench-reference stat-read|libjpeg|read-all DIR\n"
                     "       bench-reference stat-read-parallel|stat-read-once-parallel|"
                     "whole-read-parallel DIR THREADS\n");
        return 2;
    }
    const std::string dir = argv[2];
    // Text that is no number gives 0, which the parallel loops raise to one thread.
    const unsigned threads =
        parallel ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 1;
    qolt::bench::LoopTally tally;
    if (mode == "stat-read-parallel") {
        tally = qolt::bench::StatAndReadParallel(dir, threads, 2);
    } else if (mode == "stat-read-once-parallel") {
        tally = qolt::bench::StatAndReadParallel(dir, threads, 1);
    } else if (mode == "whole-read-parallel") {
        tally = qolt::bench::WholeReadParallel(dir, threads);
    } else if (mode == "stat-read") {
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
