// bench-check CORPUS_DIR [--benchmark_...]: the checks in process, beside the
// reference loops on the same folder, and the report into the in-memory view.
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "FailureReport.h"
#include "RatioReporter.h"
#include "ReferenceLoops.h"
#include "check/ScanFolder.h"
#include "run-model/MemoryReportView.h"
#include "run-model/WriteReport.h"

namespace {

// Both report benchmarks use this one size, so their ratio compares the same report with and
// without the work WriteReport adds.
constexpr int ReportEntries = 10000;

// Registers the two reference loops and the two scans. Nothing is timed here: the lambdas run
// later, from RunWithRatios, when the string behind dir is gone, so each one captures its own
// copy.
void RegisterFolderBenchmarks(const std::string& dir) {
    benchmark::RegisterBenchmark(
        "StatAndReadTwice",
        [dir](benchmark::State& state) {
            for (auto _ : state) benchmark::DoNotOptimize(qolt::bench::StatAndReadTwice(dir));
        })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(
        "StatAndParseTwice",
        [dir](benchmark::State& state) {
            for (auto _ : state) benchmark::DoNotOptimize(qolt::bench::StatAndParseTwice(dir));
        })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("ScanFolder",
                                 [dir](benchmark::State& state) {
                                     // Lives outside the loop because the counter is set after
                                     // timing ends.
                                     int64_t files = 0;
                                     for (auto _ : state) {
                                         // A new session for each iteration keeps one scan's
                                         // counts and entries out of the next; its construction is
                                         // part of the timed work.
                                         qolt::CheckSession session;
                                         qolt::ScanFolder(session, dir);
                                         // Assigned rather than added up, so the counter shows the
                                         // files of one scan however many iterations ran.
                                         files = session.FailCount + session.WarnCount +
                                                 session.PassCount;
                                         benchmark::DoNotOptimize(session);
                                     }
                                     state.counters["files"] = static_cast<double>(files);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // The scan with its options, as the run calls it: the pool sized from the cores.
    benchmark::RegisterBenchmark(
        "ScanFolder/Pool",
        [dir](benchmark::State& state) {
            for (auto _ : state) {
                qolt::CheckSession session;
                // Both the return value and the session are handed to DoNotOptimize, so the
                // compiler has to treat both results as used.
                benchmark::DoNotOptimize(qolt::ScanFolder(session, dir, qolt::ScanOptions{}));
                benchmark::DoNotOptimize(session);
            }
        })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

void RegisterReportBenchmarks() {
    benchmark::RegisterBenchmark("WriteReport/MemoryReportView",
                                 [](benchmark::State& state) {
                                     // The session is built before the loop, so classifying the
                                     // 10000 names is not in the measured time.
                                     const qolt::CheckSession session =
                                         qolt::bench::MakeFailureSession(ReportEntries);
                                     const qolt::PackOutcome outcome;
                                     for (auto _ : state) {
                                         // Each iteration starts with an empty view. The baseline
                                         // below does the same, so the cost of making and
                                         // destroying a view weighs on both sides.
                                         qolt::MemoryReportView view;
                                         qolt::WriteReport(session, outcome, view);
                                         benchmark::DoNotOptimize(view.SelectionStart());
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // The baseline for WriteReport: the same text goes in through AddLine alone, so the ratio
    // shows what composing the lines and colouring them cost on top.
    benchmark::RegisterBenchmark("FillUncoloured/MemoryReportView",
                                 [](benchmark::State& state) {
                                     // Recording happens once, ahead of the loop; only the replay
                                     // of the finished lines is timed.
                                     const auto lines = qolt::bench::ReportLines(
                                         qolt::bench::MakeFailureSession(ReportEntries),
                                         qolt::PackOutcome{});
                                     for (auto _ : state) {
                                         qolt::MemoryReportView view;
                                         for (const auto& line : lines) view.AddLine(line);
                                         benchmark::DoNotOptimize(view.SelectionStart());
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
    // Google Benchmark takes its own flags out first; the folder is what remains.
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows and lowered argc. With a folder and one
    // --benchmark_filter flag argc goes from 3 to 2; a flag it does not know stays and ends in the
    // usage text.
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench-check CORPUS_DIR [--benchmark_...]\n");
        return 2;
    }
    RegisterFolderBenchmarks(argv[1]);
    RegisterReportBenchmarks();
    // The pairs refer to benchmarks by the names they were registered under, so a rename has to be
    // made in both places. Both Register calls must come before this one.
    return qolt::bench::RunWithRatios(
        {{"ScanFolder", "StatAndParseTwice"},
         {"ScanFolder/Pool", "StatAndParseTwice"},
         {"ScanFolder", "StatAndReadTwice"},
         {"StatAndParseTwice", "StatAndReadTwice"},
         {"WriteReport/MemoryReportView", "FillUncoloured/MemoryReportView"}});
}
