// The earlier archive's cases that hold on every platform; EarlierArchivePosixTest.cpp has
// the link case.
#include "packer/EarlierArchive.h"

#include <gtest/gtest.h>

#include "PackerFixtures.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::Utf8Path;
using test::WriteFile;

size_t EntryCount(const fs::path& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {}));
}

TEST(EarlierArchive, NothingOrADirectoryAtTheArchivePathIsNotMoved) {
    TempDir dir;
    const std::string archive = dir.Str() + "批次.uif";
    {
        EarlierArchive nothing(archive);
        EXPECT_EQ(nothing.MoveAside(), EarlierArchive::Found::None);
        EXPECT_FALSE(nothing.IsAside());
    }
    fs::create_directory(Utf8Path(archive));
    {
        EarlierArchive directory(archive);
        EXPECT_EQ(directory.MoveAside(), EarlierArchive::Found::Directory);
        EXPECT_TRUE(fs::is_directory(Utf8Path(archive)));
    }
}

TEST(EarlierArchive, AsideInTheSameFolderUnderAShortNameThenDiscardedOrPutBack) {
    TempDir dir;
    const std::string archive = dir.Str() + std::string(240, 'n') + ".uif";  // 244 bytes
    for (const bool good : {true, false}) {
        WriteFile(archive, "OLD");
        EarlierArchive earlier(archive);
        ASSERT_EQ(earlier.MoveAside(), EarlierArchive::Found::MovedAside);
        EXPECT_EQ(Utf8Path(earlier.AsidePath()).parent_path(), dir.Path());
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
    fs::create_directory(Utf8Path(archive));
    WriteFile(archive + PathDelim + "x", "x");
    EXPECT_FALSE(earlier.Restore());
    EXPECT_TRUE(earlier.IsAside());
    EXPECT_EQ(ReadFile(earlier.AsidePath()), "OLD");
    fs::remove_all(Utf8Path(archive));
    EXPECT_TRUE(earlier.Restore());
    EXPECT_EQ(ReadFile(archive), "OLD");
}

}  // namespace
}  // namespace qolt
