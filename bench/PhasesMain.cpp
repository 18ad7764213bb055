// bench-phases PROGRAM_DIR FOLDER: one CheckAndPack run in process (the tools in
// PROGRAM_DIR/bin/, the password from QOLT_ARCHIVE_PASSWORD) that tells where its
// time went from the run's own progress reports: the moment each phase was first
// and last reported. Prints "check S pack S test S total S" with "-" for a phase
// the run did not report, then the outcome.
#include <chrono>
#include <cstdio>
#include <string>

#include "packer/CheckAndPack.h"
#include "platform/Path.h"
#include "run-model/RunControl.h"

namespace {

using Clock = std::chrono::steady_clock;

struct PhaseSpan {
    bool Seen = false;
    Clock::time_point First, Last;
};

std::string Figure(double seconds, bool known) {
    if (!known) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench-phases PROGRAM_DIR FOLDER\n");
        return 2;
    }
    const std::string programDir = qolt::WithTrailingSlash(argv[1]);

    PhaseSpan spans[3];
    qolt::CheckAndPackRequest request;
    request.Folder = argv[2];
    request.ProgramDir = programDir;
    request.Control.Progress = [&](const qolt::RunProgress& progress) {
        PhaseSpan& span = spans[static_cast<int>(progress.Phase)];
        const auto now = Clock::now();
        if (!span.Seen) span.First = now;
        span.Seen = true;
        span.Last = now;
    };
    const auto start = Clock::now();
    const qolt::CheckAndPackResult result = qolt::CheckAndPack(request);
    const auto end = Clock::now();
    const auto seconds = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double>(to - from).count();
    };

    const PhaseSpan& check = spans[static_cast<int>(qolt::RunPhase::Checking)];
    const PhaseSpan& pack = spans[static_cast<int>(qolt::RunPhase::Packing)];
    const PhaseSpan& test = spans[static_cast<int>(qolt::RunPhase::Testing)];
    // A phase ends where the next one begins; the check's end is its last report
    // when nothing later is reported.
    const auto checkEnd = pack.Seen ? pack.First : test.Seen ? test.First : check.Last;
    const auto packEnd = test.Seen ? test.First : end;
    std::printf("check %s pack %s test %s total %.3f\n",
                Figure(seconds(start, checkEnd), check.Seen).c_str(),
                Figure(seconds(pack.First, packEnd), pack.Seen).c_str(),
                Figure(seconds(test.First, end), test.Seen).c_str(), seconds(start, end));
    const bool packed = result.Outcome.Result == qolt::PackResult::Succeeded;
    std::printf("%d passed, %d warned, %d failed; %s\n", result.Session.PassCount,
                result.Session.WarnCount, result.Session.FailCount,
                packed ? "packed and tested" : "not packed");
    return packed ? 0 : 1;
}
