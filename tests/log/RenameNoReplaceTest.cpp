/*
 * Checks RenameNoReplace on real files: it returns 0 on success and an errno value otherwise,
 * without throwing.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "TempDir.h"
#include "log/RenameNoReplace.h"

namespace qolt {
namespace {

TEST(RenameNoReplace, MovesToAFreeName) {
    test::TempDir dir;
    test::WriteFile(dir.Path() / "a.log", "lines");
    EXPECT_EQ(RenameNoReplace(dir.Str() + "a.log", dir.Str() + "b.log"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "a.log"));
    EXPECT_EQ(test::ReadFile(dir.Path() / "b.log"), "lines");
}

TEST(RenameNoReplace, RefusesATakenNameAndTouchesNeither) {
    test::TempDir dir;
    test::WriteFile(dir.Path() / "a.log", "new");
    test::WriteFile(dir.Path() / "b.log", "old");
    // A plain POSIX rename would silently replace b.log. Here the taken name gives EEXIST, and
    // both files keep their contents, so a caller can try another name.
    EXPECT_EQ(RenameNoReplace(dir.Str() + "a.log", dir.Str() + "b.log"), EEXIST);
    EXPECT_EQ(test::ReadFile(dir.Path() / "a.log"), "new");
    EXPECT_EQ(test::ReadFile(dir.Path() / "b.log"), "old");
}

TEST(RenameNoReplace, ReportsAMissingSource) {
    test::TempDir dir;
    EXPECT_EQ(RenameNoReplace(dir.Str() + "none.log", dir.Str() + "b.log"), ENOENT);
}

}  // namespace
}  // namespace qolt
