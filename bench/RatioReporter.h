#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

namespace qolt::bench {

// The console report, then each named benchmark's median as a ratio to its
// baseline from the same run.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    using Pair = std::pair<std::string, std::string>;  // measured, baseline
    // Uncoloured: the tables go to files and documents.
    explicit RatioReporter(std::vector<Pair> pairs)
        : ConsoleReporter(OO_Tabular), Pairs(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override;
    void PrintRatios() const;

  private:
    std::vector<Pair> Pairs;
    std::map<std::string, double> Seconds;  // per iteration; the median where repeated
};

// Runs what is registered (after benchmark::Initialize) and prints the ratios.
int RunWithRatios(std::vector<RatioReporter::Pair> pairs);

}  // namespace qolt::bench
