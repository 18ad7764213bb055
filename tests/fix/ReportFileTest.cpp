/*
 * Checks that report text comes out as UTF-8 with its CR LF line ends kept, and that saving it
 * writes exactly those bytes, replaces an older file and leaves nothing beside it. SaveReportFile
 * answers with an empty string on success and a reason on failure, so the tests compare its result
 * with "".
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "TempDir.h"
#include "fix/ReportFile.h"

namespace qolt {
namespace {

const std::string Report = "检查不通过：\r\n1) a.png   文件必须为JPG、JPEG类型\r\n检查结果:\r\n";

TEST(ReportFileText, KeepsTheTextAndItsCrLfLineEnds) {
    EXPECT_EQ(ReportFileText(Report), Report);
}

TEST(ReportFileText, TurnsBytesThatAreNotUtf8IntoReplacementCharacters) {
    // Each of the two stray bytes becomes its own U+FFFD, which is EF BF BD in UTF-8; the ASCII
    // around them stays.
    EXPECT_EQ(ReportFileText("1) \xb2\xe2.jpg\r\n"), "1) \xef\xbf\xbd\xef\xbf\xbd.jpg\r\n");
}

TEST(SaveReportFile, WritesTheReportAndReplacesAnOlderOne) {
    test::TempDir dir;
    const std::string path = dir.Str() + "报告.txt";
    test::WriteFile(path, "old");
    EXPECT_EQ(SaveReportFile(path, Report), "");
    EXPECT_EQ(test::ReadFile(path), Report);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: the owner may write, others
    // may only read.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(SaveReportFile, SaysWhyWhenTheFolderIsMissing) {
    test::TempDir dir;
    const std::string path = dir.Str() + "missing/报告.txt";
    EXPECT_NE(SaveReportFile(path, Report), "");
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace qolt
