#include "packer/EarlierArchive.h"

#include <gtest/gtest.h>

#include "PackerFixtures.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

size_t EntryCount(const fs::path& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {}));
}

TEST(EarlierArchive, WhatIsAtTheArchivePathDecides) {
    TempDir dir;
    const std::string archive = dir.Str() + "批次.uif";
    {
        EarlierArchive nothing(archive);
        EXPECT_EQ(nothing.MoveAside(), EarlierArchive::Found::None);
        EXPECT_FALSE(nothing.IsAside());
    }
    fs::create_directory(archive);
    {
        EarlierArchive directory(archive);
        EXPECT_EQ(directory.MoveAside(), EarlierArchive::Found::Directory);
        EXPECT_TRUE(fs::is_directory(archive));
    }
    fs::remove(archive);
    // A link is moved as a link: nothing it points at is touched.
    WriteFile(dir.Path() / "target", "T");
    fs::create_symlink(dir.Path() / "target", archive);
    {
        EarlierArchive link(archive);
        EXPECT_EQ(link.MoveAside(), EarlierArchive::Found::MovedAside);
        EXPECT_TRUE(fs::is_symlink(link.AsidePath()));
        EXPECT_FALSE(fs::exists(fs::symlink_status(archive)));
        EXPECT_TRUE(link.Restore());
    }
    EXPECT_TRUE(fs::is_symlink(archive));
    EXPECT_EQ(ReadFile(dir.Path() / "target"), "T");
}

TEST(EarlierArchive, AsideInTheSameFolderUnderAShortNameThenDiscardedOrPutBack) {
    TempDir dir;
    const std::string archive = dir.Str() + std::string(240, 'n') + ".uif";  // 244 bytes
    for (const bool good : {true, false}) {
        WriteFile(archive, "OLD");
        EarlierArchive earlier(archive);
        ASSERT_EQ(earlier.MoveAside(), EarlierArchive::Found::MovedAside);
        EXPECT_EQ(fs::path(earlier.AsidePath()).parent_path(), dir.Path());
        EXPECT_EQ(ReadFile(earlier.AsidePath()), "OLD");
        WriteFile(archive, "NEW");
        EXPECT_TRUE(good ? earlier.Discard() : earlier.Restore());
        EXPECT_FALSE(earlier.IsAside());
        EXPECT_EQ(ReadFile(archive), good ? "NEW" : "OLD");
        EXPECT_EQ(EntryCount(dir.Path()), 1u);
    }
}

TEST(EarlierArchive, PutBackWhenNoDecisionWasMade) {
    TempDir dir;
    const std::string archive = dir.Str() + "a.uif";
    WriteFile(archive, "OLD");
    {
        EarlierArchive earlier(archive);
        ASSERT_EQ(earlier.MoveAside(), EarlierArchive::Found::MovedAside);
        WriteFile(archive, "HALF");
    }
    EXPECT_EQ(ReadFile(archive), "OLD");
    EXPECT_EQ(EntryCount(dir.Path()), 1u);
}

TEST(EarlierArchive, ADirectoryInTheWayKeepsItAsideAndSaysWhere) {
    TempDir dir;
    const std::string archive = dir.Str() + "a.uif";
    WriteFile(archive, "OLD");
    EarlierArchive earlier(archive);
    ASSERT_EQ(earlier.MoveAside(), EarlierArchive::Found::MovedAside);
    fs::create_directory(archive);
    WriteFile(archive + "/x", "x");
    EXPECT_FALSE(earlier.Restore());
    EXPECT_TRUE(earlier.IsAside());
    EXPECT_EQ(ReadFile(earlier.AsidePath()), "OLD");
    fs::remove_all(archive);
    EXPECT_TRUE(earlier.Restore());
    EXPECT_EQ(ReadFile(archive), "OLD");
}

}  // namespace
}  // namespace qolt
