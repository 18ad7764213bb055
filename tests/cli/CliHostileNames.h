#pragma once

// The fixture and name table type of the hostile-name tests; the names each
// system allows are instantiated beside the tests, the POSIX-only ones (control
// characters, bytes that are not UTF-8) in a file of their own.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "CliRun.h"
#include "PackerFixtures.h"

namespace qolt::test {

struct NameCase {
    const char* Label;
    std::string Raw;
    std::string Shown;
    // In the report's lists the name has been through UTF-16, where a byte that
    // is not UTF-8 became U+FFFD; empty when that is Shown.
    std::string ShownInList = "";
};

inline void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.Label;
}

class CliHostileNames : public ::testing::TestWithParam<NameCase> {
  protected:
    CliHostileNames();

    ProgramRun Run(const std::vector<std::string>& args) const;
    static void ExpectSafe(const ProgramRun& run);

    const std::string& Raw() const { return GetParam().Raw; }
    const std::string& Shown() const { return GetParam().Shown; }
    std::string ShownInList() const {
        return GetParam().ShownInList.empty() ? Shown() : GetParam().ShownInList;
    }

    ToolBench Bench;
    std::string Cli;
};

// The first character in text that could drive a terminal or reorder what it
// shows, described; empty when none. Decoded here, not by the code under test.
std::string FirstUnsafe(const std::string& text);

}  // namespace qolt::test
