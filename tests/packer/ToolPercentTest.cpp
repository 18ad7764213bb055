/*
 * Feeds tool output to a reader in pieces and checks the percentage it reports after each one. The
 * cases fix the accepted form as four backspaces, a number right-aligned in three columns and a
 * percent sign. Other text, or a number above 100, leaves the earlier reading in place, which is
 * none at the start.
 */
#include "packer/ToolPercent.h"

#include <gtest/gtest.h>

#include <vector>

namespace qolt {
namespace {

struct PercentCase {
    const char* Name;
    std::vector<std::string> Pieces;
    std::vector<std::optional<int>> After;  // the reading after each piece
};

TEST(ToolPercentReader, FollowsTheLatestPercentageHoweverTheOutputIsCut) {
    // In "cut inside" the pieces join to four backspaces and " 37%", so the reading stays empty
    // until the percent sign arrives with the fourth.
    const std::vector<PercentCase> cases = {
        {"one piece", {"Adding x \b\b\b\b  5%\b\b\b\b 42%"}, {42}},
        {"each its own", {"\b\b\b\b  1%", "\b\b\b\b 10%", "\b\b\b\b100%"}, {1, 10, 100}},
        {"cut inside",
         {"\b\b", "\b\b 3", "7", "%"},
         {std::nullopt, std::nullopt, std::nullopt, 37}},
        {"cut after the backspaces", {"abc\b\b\b\b", " 99%"}, {std::nullopt, 99}},
        {"none yet", {"RAR 5.0 archiver\n", "Creating archive\n"}, {std::nullopt, std::nullopt}},
        {"stays after text", {"\b\b\b\b 20%", "\b\b\b\b\b  OK \nDone\n"}, {20, 20}},
        {"not after backspaces", {"50% done", " 7%"}, {std::nullopt, std::nullopt}},
        {"not a number",
         {"\b\b\b\b  x%", "\b\b\b\b5 5%", "\b\b\b\b   %"},
         {std::nullopt, std::nullopt, std::nullopt}},
        {"above a hundred", {"\b\b\b\b 70%", "\b\b\b\b101%", "\b\b\b\b999%"}, {70, 70, 70}},
        {"going back is reported", {"\b\b\b\b 80%", "\b\b\b\b 10%"}, {80, 10}},
        {"byte by byte",
         {"\b", "\b", "\b", "\b", " ", "6", "4", "%"},
         {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
          std::nullopt, 64}},
    };
    for (const PercentCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(c.Pieces.size(), c.After.size());
        // A fresh reader for each case, so no percentage carries over from the one before.
        ToolPercentReader reader;
        for (size_t i = 0; i < c.Pieces.size(); ++i)
            EXPECT_EQ(reader.Feed(c.Pieces[i]), c.After[i]) << "after piece " << i;
    }
}

}  // namespace
}  // namespace qolt
