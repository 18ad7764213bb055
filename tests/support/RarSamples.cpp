/*
 * Finds the sample archives by joining a name to one folder, which is looked up anew on each call.
 * MissingRarSample gives the skip reason, so call it before ReadRarSample.
 */
#include "RarSamples.h"

#include <stdlib.h>

#include "TempDir.h"

namespace qolt::test {

std::filesystem::path RarSamplesDir() {
    const char* chosen = getenv(RarSamplesVariable);
    // A variable set to nothing counts as unset.
    return chosen && *chosen ? std::filesystem::path(chosen)
                             : std::filesystem::path(QOLT_RAR_SAMPLES_DEFAULT).lexically_normal();
}

std::filesystem::path RarSamplePath(const std::string& name) {
    return RarSamplesDir() / name;
}

std::string MissingRarSample(const std::string& name) {
    std::error_code error;
    // With the error code, a folder that cannot be examined counts as missing instead of throwing.
    if (std::filesystem::is_regular_file(RarSamplePath(name), error)) return "";
    return "needs the RAR sample archive " + name + ", which is not in " +
           RarSamplesDir().string() + "; set " + RarSamplesVariable +
           " to the folder of the samples (testdata/rar5 of the project's shared data)";
}

std::string ReadRarSample(const std::string& name) {
    return ReadFile(RarSamplePath(name));
}

}  // namespace qolt::test
