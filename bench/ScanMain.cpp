// bench-scan [--workers N] [--slow-read-ms MS] DIR: one ScanFolder run with its
// options, timed as a whole process by bench-run. Prints the tally and how many
// threads the process held half way through the scan (the pool's size as the
// machine sees it). --slow-read-ms makes every photo read wait MS first, through
// the scan's own seam for slow reads; without one it exits with 3.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "SlowReads.h"
#include "check/ScanFolder.h"
#include "run-model/CheckSession.h"

namespace {

int ThreadsNow() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
    return 0;
}

int Usage() {
    std::fprintf(stderr, "usage: bench-scan [--workers N] [--slow-read-ms MS] DIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    qolt::ScanOptions options;
    unsigned slowReadMs = 0;
    int arg = 1;
    for (; arg + 1 < argc; arg += 2) {
        const unsigned value = static_cast<unsigned>(std::strtoul(argv[arg + 1], nullptr, 10));
        if (std::strcmp(argv[arg], "--workers") == 0)
            options.Workers = value;
        else if (std::strcmp(argv[arg], "--slow-read-ms") == 0)
            slowReadMs = value;
        else
            break;
    }
    if (arg + 1 != argc) return Usage();
    if (slowReadMs > 0 && !qolt::bench::SlowDownReads(options, slowReadMs)) {
        std::fprintf(stderr, "bench-scan: this ScanFolder has no seam for slow reads\n");
        return 3;
    }

    int threadsHalfWay = 0;
    options.Control.Progress = [&](const qolt::RunProgress& progress) {
        if (threadsHalfWay == 0 && progress.FilesTotal > 0 &&
            progress.FilesDone * 2 >= progress.FilesTotal)
            threadsHalfWay = ThreadsNow();
    };
    qolt::CheckSession session;
    qolt::ResetSession(session);
    const qolt::ScanResult result = qolt::ScanFolder(session, argv[arg], options);
    if (!result.Listed) {
        std::fprintf(stderr, "bench-scan: cannot list %s\n", argv[arg]);
        return 1;
    }
    std::printf("%d passed, %d warned, %d failed; %d %s half way", session.PassCount,
                session.WarnCount, session.FailCount, threadsHalfWay,
                threadsHalfWay == 1 ? "thread" : "threads");
    if (const unsigned workers = qolt::bench::ReportedWorkers(result))
        std::printf("; %u workers", workers);
    std::printf("\n");
    return 0;
}
