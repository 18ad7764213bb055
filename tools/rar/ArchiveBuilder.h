#pragma once

#include <cstdint>
#include <cstdio>

#include "ExitCode.h"
#include "RandomSource.h"
#include "RarCommandLine.h"

namespace qolt {

struct BuildSettings {
    RandomSource* Random = nullptr;  // null: the system's secure source
    uint64_t SpaceLimit =
        UINT64_MAX;  // bytes the archive may take before writes fail (a test seam)
    uint64_t InMemoryLimit = uint64_t{4} << 20;  // larger files are streamed by the writing thread
    unsigned Threads = 0;                        // 0: one per processor, at most 8
};

// The archiver's "a": collects the files, writes the archive beside its
// final name and renames it into place once complete. Returns the exit code.
[[nodiscard]] ExitCode BuildArchive(const RarCommandLine& command, const BuildSettings& settings,
                                    std::FILE* out, std::FILE* err);

}  // namespace qolt
