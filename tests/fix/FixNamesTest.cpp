/*
 * Checks how the fix names its output: the file name each photo gets, the names left out, the
 * normal form of a folder's path, and the new folder made beside the chosen one. The last is
 * tested on a real temporary directory, because the name depends on what already exists there.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TempDir.h"
#include "fix/FixFolder.h"
#include "fix/FixNames.h"

namespace qolt {
namespace {

TEST(CorrectedName, KeepsJpegNamesAndGivesEveryOtherName_jpg) {
    // Only the last extension counts, so "x.jpg.txt" becomes "x.jpg.jpg"; a leading dot starts a
    // name, not an extension. Names kept as they are also keep their case.
    const std::pair<const char*, const char*> cases[] = {
        {"a.jpg", "a.jpg"},     {"A.JPG", "A.JPG"},         {"a.Jpeg", "a.Jpeg"},
        {"a.png", "a.jpg"},     {"a.PNG", "a.jpg"},         {"照片.bmp", "照片.jpg"},
        {"noext", "noext.jpg"}, {".hidden", ".hidden.jpg"}, {"x.jpg.txt", "x.jpg.jpg"},
        {"a.", "a.jpg"},        {"a.jpe", "a.jpg"},         {"2024 01.tiff", "2024 01.jpg"},
    };
    for (const auto& [name, corrected] : cases) EXPECT_EQ(CorrectedName(name), corrected) << name;
}

TEST(IsSkippedName, MatchesThumbsDbAndTheIdListInAnyCase) {
    for (const char* name : {"Thumbs.db", "THUMBS.DB", "thumbs.db", "考生证件编号.JPG",
                             "考生证件编号.jpg", "考生证件编号.Jpg"})
        EXPECT_TRUE(IsSkippedName(name)) << name;
    for (const char* name : {"Thumbs.db.jpg", "考生证件编号.png", "a.jpg", ""})
        EXPECT_FALSE(IsSkippedName(name)) << name;
}

TEST(NormalFolder, GivesAnAbsolutePathWithoutAFinalSlash) {
    EXPECT_EQ(NormalFolder("/a/b/"), "/a/b");
    // Dots and doubled slashes are resolved within the path: "c/.." cancels out.
    EXPECT_EQ(NormalFolder("/a/./b//c/.."), "/a/b");
    EXPECT_EQ(NormalFolder("/"), "/");
    EXPECT_EQ(NormalFolder("rel"), (std::filesystem::current_path() / "rel").string());
}

TEST(MakeFixFolder, NumbersTheNameWhileEarlierOnesExistAndNeverReusesOne) {
    test::TempDir dir;
    const std::string folder = (dir.Path() / "照片").string();
    std::filesystem::create_directory(folder);
    EXPECT_EQ(MakeFixFolder(folder).Path, folder + "_修正");
    // The numbering starts at 2, as the first folder has no number.
    EXPECT_EQ(MakeFixFolder(folder).Path, folder + "_修正2");
    // A file of the next name counts as taken as well.
    test::WriteFile(folder + "_修正3", "x");
    EXPECT_EQ(MakeFixFolder(folder).Path, folder + "_修正4");
    // The later calls must leave the first folder untouched.
    EXPECT_TRUE(std::filesystem::is_empty(folder + "_修正"));
}

TEST(MakeFixFolder, RefusesTheRootAndReportsWhyItFails) {
    // The root has no place beside it for a new folder.
    EXPECT_TRUE(MakeFixFolder("/").Path.empty());
    test::TempDir dir;
    const MadeFolder made = MakeFixFolder((dir.Path() / "missing" / "photos").string());
    EXPECT_TRUE(made.Path.empty());
    // The parent does not exist and is not created; the system's error code is handed back.
    EXPECT_EQ(made.Error, ENOENT);
}

}  // namespace
}  // namespace qolt
