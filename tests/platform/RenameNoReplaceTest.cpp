/*
 * Checks on a POSIX system that a rename goes through only when the target name is free, both by
 * full path and relative to an open folder. Success is 0 and failure is the error number itself,
 * which is also left in errno. The files hold different contents, so reading them back shows which
 * one ended up under which name.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "TempDir.h"
#include "platform/RenameNoReplace.h"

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
    EXPECT_EQ(RenameNoReplace(dir.Str() + "a.log", dir.Str() + "b.log"), EEXIST);
    EXPECT_EQ(test::ReadFile(dir.Path() / "a.log"), "new");
    EXPECT_EQ(test::ReadFile(dir.Path() / "b.log"), "old");
}

TEST(RenameNoReplace, ReportsAMissingSource) {
    test::TempDir dir;
    EXPECT_EQ(RenameNoReplace(dir.Str() + "none.log", dir.Str() + "b.log"), ENOENT);
    EXPECT_EQ(errno, ENOENT);
}

TEST(RenameNoReplace, WithinAnOpenFolder) {
    test::TempDir dir;
    test::WriteFile(dir.Path() / "a", "new");
    test::WriteFile(dir.Path() / "b", "old");
    // The names below are resolved against this descriptor, so it must stay open until both
    // renames are done.
    const int folder = open(dir.Str().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    // The refused rename leaves "a" where it was, which is why the next call can still move it to
    // "c".
    EXPECT_EQ(RenameNoReplaceAt(folder, "a", "b"), EEXIST);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(RenameNoReplaceAt(folder, "a", "c"), 0);
    close(folder);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "a"));
    EXPECT_EQ(test::ReadFile(dir.Path() / "b"), "old");
    EXPECT_EQ(test::ReadFile(dir.Path() / "c"), "new");
}

}  // namespace
}  // namespace qolt
