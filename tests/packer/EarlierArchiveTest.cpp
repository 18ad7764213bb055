// The earlier archive's cases that hold on every platform; EarlierArchivePosixTest.cpp has
// the link case.
#include "packer/EarlierArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "PackerFixtures.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::Utf8Path;
using test::WriteFile;

size_t EntryCount(const fs::path& dir) {
    // A default-constructed directory iterator marks the end, so the distance is the number of
    // entries, not counting those in subfolders.
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {}));
}

TEST(EarlierArchive, NothingOrADirectoryAtTheArchivePathIsNotMoved) {
    TempDir dir;
    const std::string archive = dir.Str() + "批次.uif";
    {
        // Each object has its own block, so its destructor has run before the next step changes
        // the path.
        EarlierArchive nothing(archive);
        EXPECT_EQ(nothing.MoveAside(), EarlierArchive::Found::None);
        EXPECT_FALSE(nothing.IsAside());
    }
    fs::create_directory(Utf8Path(archive));
    {
        EarlierArchive directory(archive);
        EXPECT_EQ(directory.MoveAside(), EarlierArchive::Found::Directory);
        // A directory is reported as such and left where it is, since it cannot be an earlier
        // archive.
        EXPECT_TRUE(fs::is_directory(Utf8Path(archive)));
    }
}

TEST(EarlierArchive, AsideInTheSameFolderUnderItsArchivesNameThenDiscardedOrPutBack) {
    TempDir dir;
    // The aside name adds a leading dot and the 8 bytes of "-earlier": 1 + 244 + 8 = 253, which
    // still fits into 255.
    const std::string archive = dir.Str() + std::string(240, 'n') + ".uif";  // 244 bytes
    // True discards the copy after a good pack; false puts it back over the new archive. Either
    // way one file remains.
    for (const bool good : {true, false}) {
        WriteFile(archive, "OLD");
        EarlierArchive earlier(archive);
        ASSERT_EQ(earlier.MoveAside(), EarlierArchive::Found::MovedAside);
        EXPECT_EQ(Utf8Path(earlier.AsidePath()).parent_path(), dir.Path());
        EXPECT_EQ(earlier.AsidePath(), EarlierArchive::AsidePathFor(archive));
        EXPECT_EQ(ReadFile(earlier.AsidePath()), "OLD");
        WriteFile(archive, "NEW");
        EXPECT_TRUE(good ? earlier.Discard() : earlier.Restore());
        // Both decisions end the aside state, so the destructor at the end of each pass has
        // nothing left to put back.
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
    // Neither Discard nor Restore was called, so leaving the block put OLD back over the
    // half-written file. An early return or an exception during a pack is covered in the same way.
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
    // With a file inside, the directory cannot simply be replaced by a rename or removed as an
    // empty one.
    WriteFile(archive + PathDelim + "x", "x");
    EXPECT_FALSE(earlier.Restore());
    // A failed Restore must not forget the copy: it stays on disk and the object still owns it, so
    // the second call can succeed once the way is clear.
    EXPECT_TRUE(earlier.IsAside());
    EXPECT_EQ(ReadFile(earlier.AsidePath()), "OLD");
    fs::remove_all(Utf8Path(archive));
    EXPECT_TRUE(earlier.Restore());
    EXPECT_EQ(ReadFile(archive), "OLD");
}

TEST(EarlierArchive, TheAsideNameSaysWhichFolderAndFitsAFileName) {
    // These characters take three bytes each in UTF-8, so the length in bytes, not in characters,
    // decides whether the name has to be shortened.
    const std::string longName = std::string(80, 'x') +
                                 "批次批次批次批次批次批次批次批次批次批次批次批次批次批次批次批次"
                                 "批次批次批次批次批次批次批次批次批次批次批次批次";
    struct Case {
        std::string Archive;
        std::string Aside;  // empty: only its length and shape are known
    };
    const std::string dir = std::string("photos") + PathDelim;
    const std::vector<Case> cases = {
        {dir + "批次01.uif", dir + ".批次01.uif-earlier"},
        {dir + "批次02.uif", dir + ".批次02.uif-earlier"},
        {dir + longName + ".uif", ""},
        {dir + longName + "1.uif", ""},
    };
    std::vector<std::string> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Archive);
        const std::string aside = EarlierArchive::AsidePathFor(c.Archive);
        if (!c.Aside.empty()) {
            EXPECT_EQ(aside, c.Aside);
        }
        const std::string name = aside.substr(dir.size());
        // The limit applies to the file name alone, which is why the folder part is taken off
        // first.
        EXPECT_LE(name.size(), 255u);
        EXPECT_TRUE(name.starts_with(".") && name.ends_with("-earlier")) << name;
        // A shortened name keeps whole characters only.
        for (size_t i = 0; i < name.size(); ++i) {
            const auto lead = static_cast<unsigned char>(name[i]);
            // Bytes below 0x80 are whole characters. Otherwise the lead byte gives the length: 批
            // is E6 89 B9, and E6 lies between E0 and F0, so three bytes are expected.
            if (lead < 0x80) continue;
            const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            ASSERT_LE(i + length, name.size()) << "a character cut in half";
            // Each following byte must have 10 as its top two bits: 0x89 & 0xC0 is 0x80.
            for (size_t k = 1; k < length; ++k)
                ASSERT_EQ(static_cast<unsigned char>(name[i + k]) & 0xC0, 0x80) << name;
            // The loop adds one more, so a three-byte character moves i by two here and by three
            // in all.
            i += length - 1;
        }
        // Two archives sharing one aside name could put back each other's copy.
        EXPECT_EQ(std::find(seen.begin(), seen.end(), aside), seen.end()) << "shared by two";
        seen.push_back(aside);
    }
}

// What a killed run leaves (a copy aside, perhaps an unconfirmed archive under the
// name) and what the next run's settling makes of it.
TEST(EarlierArchive, ALeftoverCopyIsSettledSoThatOneArchiveAndNoCopyRemain) {
    struct Case {
        std::string Name;
        std::optional<std::string> Archive;  // under the final name before settling
        std::optional<std::string> Aside;
        // PutBack means the name was free; Replaced means an unconfirmed archive had to give way
        // to the copy.
        EarlierArchive::Leftover What;
        std::optional<std::string> After;  // under the final name afterwards
    };
    const std::vector<Case> cases = {
        {"nothing left", std::nullopt, std::nullopt, EarlierArchive::Leftover::None, std::nullopt},
        {"no copy aside", "GOOD", std::nullopt, EarlierArchive::Leftover::None, "GOOD"},
        {"killed after the set-aside", std::nullopt, "OLD", EarlierArchive::Leftover::PutBack,
         "OLD"},
        {"killed during the test", "UNTESTED", "OLD", EarlierArchive::Leftover::Replaced, "OLD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const std::string archive = dir.Str() + "批次.uif";
        if (c.Archive) WriteFile(archive, *c.Archive);
        // Placed through AsidePathFor, the name the next run works out from the archive path
        // alone, as nothing else of a killed run is known.
        if (c.Aside) WriteFile(EarlierArchive::AsidePathFor(archive), *c.Aside);
        const EarlierArchive::Settlement settled = EarlierArchive::SettleLeftover(archive);
        EXPECT_EQ(settled.What, c.What);
        EXPECT_EQ(settled.Error, 0);
        if (c.After) {
            EXPECT_EQ(ReadFile(archive), *c.After);
        } else {
            EXPECT_FALSE(fs::exists(Utf8Path(archive)));
        }
        // Counts what is left in the folder: the archive if one is expected, otherwise nothing,
        // and in no case a copy.
        EXPECT_EQ(EntryCount(dir.Path()), c.After ? 1u : 0u);
    }
}

TEST(EarlierArchive, ADirectoryUnderTheNameKeepsTheCopyAside) {
    TempDir dir;
    const std::string archive = dir.Str() + "批次.uif";
    fs::create_directory(Utf8Path(archive));
    WriteFile(EarlierArchive::AsidePathFor(archive), "OLD");
    const EarlierArchive::Settlement settled = EarlierArchive::SettleLeftover(archive);
    // The directory is neither deleted nor replaced, and the copy stays where a later run can find
    // it again.
    EXPECT_EQ(settled.What, EarlierArchive::Leftover::CannotSettle);
    EXPECT_TRUE(fs::is_directory(Utf8Path(archive)));
    EXPECT_EQ(ReadFile(EarlierArchive::AsidePathFor(archive)), "OLD");
}

TEST(EarlierArchive, NeverASecondCopyAside) {
    TempDir dir;
    const std::string archive = dir.Str() + "批次.uif";
    WriteFile(archive, "NEWER");
    WriteFile(EarlierArchive::AsidePathFor(archive), "OLD");
    EarlierArchive earlier(archive);
    // A copy already aside may be the only good archive, so MoveAside refuses to overwrite it and
    // reports EEXIST.
    EXPECT_EQ(earlier.MoveAside(), EarlierArchive::Found::CannotMove);
    EXPECT_EQ(earlier.Error(), EEXIST);
    EXPECT_EQ(ReadFile(archive), "NEWER");
    EXPECT_EQ(ReadFile(EarlierArchive::AsidePathFor(archive)), "OLD");
    // Both files are still there with their content, so a refused move loses neither.
    EXPECT_EQ(EntryCount(dir.Path()), 2u);
}

}  // namespace
}  // namespace qolt
