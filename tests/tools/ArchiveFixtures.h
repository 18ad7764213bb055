#pragma once

#include <string>
#include <vector>

#include "Rar5Reader.h"
#include "Rar5Writer.h"
#include "TestEntries.h"

namespace qolt::test {

struct FixtureFile {
    std::string Name;
    std::string Data;
};

// An archive made in memory by our writer (streamed when streamed is true).
std::string WriteArchive(const WriterOptions& options, const std::vector<FixtureFile>& files,
                         RandomSource& random, bool streamed = false);

// What a full test of an archive gives: the worst exit code, the entries
// that verified, and every error text.
struct TestOutcome {
    ExitCode Code = ExitCode::Ok;
    std::vector<std::string> Verified;
    std::vector<std::string> Listed;
    std::vector<std::string> Errors;
    std::vector<std::string> Contents;  // data of the verified entries
};
TestOutcome TestArchive(const std::string& bytes, const std::string& password,
                        KeyCache* keys = nullptr);

// Every step a test of the archive reports (TestEntries with this many
// threads), one line each: "entry <name>" or "end", the result, and for a
// result other than Ok its exit code and text; an archive that does not open
// gives one "open" line.
std::vector<std::string> TestSteps(const std::string& bytes, const std::string& password,
                                   unsigned threads, KeyCache* keys = nullptr,
                                   uint64_t pieceSize = DefaultTestPiece);

}  // namespace qolt::test
