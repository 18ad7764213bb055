/*
 * Checks the small pure functions behind the run log: level names, time stamps and the names given
 * to rotated files. All of them work on fixed values, so the expected strings can be written out
 * in full without reading a clock or touching a file.
 */
#include <gtest/gtest.h>

#include "log/LogEnvironment.h"
#include "log/LogLevel.h"
#include "log/RotatedLogName.h"

namespace qolt {
namespace {

TEST(LogLevel, NameIsThatOfTheSmallestPowerOfTwoNotBelow) {
    struct Case {
        int32_t level;
        const char* name;
    };
    // Level 3 is rounded up to 4 and named INF, and 5 up to 8 and named VBS. Values above 32 and
    // negative ones end at DBG, while 0 counts as ERR.
    const Case cases[] = {{1, "ERR"},  {2, "WAN"},  {3, "INF"},  {4, "INF"},  {5, "VBS"},
                          {8, "VBS"},  {9, "PRF"},  {16, "PRF"}, {17, "DBG"}, {32, "DBG"},
                          {33, "DBG"}, {-1, "DBG"}, {0, "ERR"}};
    for (const auto& c : cases) EXPECT_EQ(LogLevelName(c.level), c.name) << c.level;
}

TEST(LogStamp, LineAndRotationStampsAreZeroPadded) {
    // Single digits in every field show the padding: the year 2009 becomes 09 and 45 milliseconds
    // become 045.
    const LogTime t{2009, 3, 5, 7, 4, 3, 45};
    EXPECT_EQ(FormatLineStamp(t, ':'), "09/03/05-07:04:03 045");
    EXPECT_EQ(FormatLineStamp(t, '.'), "09/03/05-07.04.03 045");
    EXPECT_EQ(FormatRotationStamp(t), "090305_070403045");
    const LogTime u{2024, 12, 31, 23, 59, 59, 999};
    EXPECT_EQ(FormatLineStamp(u, ':'), "24/12/31-23:59:59 999");
    EXPECT_EQ(FormatRotationStamp(u), "241231_235959999");
}

TEST(RotatedLogName, DropsOnlyTheFileNamesExtension) {
    const LogTime t{2024, 6, 15, 13, 45, 1, 123};
    struct Case {
        const char* name;
        unsigned attempt;
        const char* rotated;
    };
    // A dot in a folder name is not an extension, and of a.b.c only .c goes. The result ends in
    // .log whatever the extension was. Attempt 0 adds no suffix, later attempts append their
    // number.
    const Case cases[] = {
        {"qolt.log", 0, "qolt_240615_134501123.log"},
        {"/var/log/qolt.log", 0, "/var/log/qolt_240615_134501123.log"},
        {"/var/log/run", 0, "/var/log/run_240615_134501123.log"},
        {"/var/log/run.txt", 0, "/var/log/run_240615_134501123.log"},
        {"/var/my.dir/run", 0, "/var/my.dir/run_240615_134501123.log"},
        {"a.b.c", 0, "a.b_240615_134501123.log"},
        {"qolt.log", 1, "qolt_240615_134501123_1.log"},
        {"qolt.log", 12, "qolt_240615_134501123_12.log"},
    };
    for (const auto& c : cases) EXPECT_EQ(RotatedLogName(c.name, t, c.attempt), c.rotated);
}

}  // namespace
}  // namespace qolt
