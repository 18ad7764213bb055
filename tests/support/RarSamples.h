#pragma once

#include <filesystem>
#include <string>

namespace qolt::test {

// Names the folder of the sample archives that the real RAR tools made; a clone
// does not carry them.
inline constexpr char RarSamplesVariable[] = "QOLT_RAR_SAMPLES_DIR";

// The folder named by the variable when it is set, else ../shared/testdata/rar5
// beside the source tree.
std::filesystem::path RarSamplesDir();
std::filesystem::path RarSamplePath(const std::string& name);
// Empty when the sample is there; else what is missing and how to supply it.
std::string MissingRarSample(const std::string& name);
// The sample's bytes; throws when it is missing.
std::string ReadRarSample(const std::string& name);

}  // namespace qolt::test

// Skips the running test, saying what is missing, when the sample is not there.
#define QOLT_SKIP_WITHOUT_RAR_SAMPLE(name)                                          \
    if (const std::string qoltMissingSample = ::qolt::test::MissingRarSample(name); \
        qoltMissingSample.empty()) {                                                \
    } else                                                                          \
        GTEST_SKIP() << qoltMissingSample
