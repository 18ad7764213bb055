// The earlier archive's case that needs a symbolic link.
#include <gtest/gtest.h>

#include "PackerFixtures.h"
#include "packer/EarlierArchive.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(EarlierArchive, ALinkAtTheArchivePathIsMovedAsALink) {
    TempDir dir;
    const std::string archive = dir.Str() + "批次.uif";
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

}  // namespace
}  // namespace qolt
