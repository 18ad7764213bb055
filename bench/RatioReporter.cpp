/*
 * Keeps one time per benchmark function while the console report is printed, then prints chosen
 * pairs as ratios. RunWithRatios sets the order: ReportRuns fills Seconds during the run and
 * PrintRatios reads it afterwards.
 */
#include "RatioReporter.h"

#include <cstdio>

namespace qolt::bench {

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        if (!median && !single) continue;
        // Dividing by the unit's multiplier gives seconds: 5 ms becomes 5 / 1e3 = 0.005. A later
        // run with the same function name replaces the earlier value.
        Seconds[run.run_name.function_name] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::PrintRatios() const {
    std::printf("\n%-44s %-36s %12s %12s %8s\n", "measured", "baseline", "measured ms",
                "baseline ms", "ratio");
    for (const auto& [measured, baseline] : Pairs) {
        const auto m = Seconds.find(measured), b = Seconds.find(baseline);
        // A pair with a side that has no recorded time prints no row.
        if (m == Seconds.end() || b == Seconds.end()) continue;
        std::printf("%-44s %-36s %12.3f %12.3f %7.2fx\n", measured.c_str(), baseline.c_str(),
                    m->second * 1e3, b->second * 1e3, m->second / b->second);
    }
    std::fflush(stdout);
}

int RunWithRatios(std::vector<RatioReporter::Pair> pairs) {
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}

}  // namespace qolt::bench
