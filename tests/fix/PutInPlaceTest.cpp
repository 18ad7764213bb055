#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "TempDir.h"
#include "fix/PutInPlace.h"
#include "platform/RenameNoReplace.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;

// What each folder name holds afterwards: the file that marks its photos.
std::string Holds(const std::string& folder) {
    if (fs::exists(test::Utf8Path(folder + "/原来.jpg"))) return "original";
    if (fs::exists(test::Utf8Path(folder + "/修正.jpg"))) return "corrected";
    return fs::exists(test::Utf8Path(folder)) ? "other" : "nothing";
}

// Each path as a window would show it, marked so that a missed one shows.
std::string Bracketed(std::string_view path) {
    std::string shown = "[";
    shown += path;
    return shown + "]";
}

// A photo folder and its corrected copy side by side, each with one marked photo.
struct Folders {
    Folders() {
        fs::create_directories(test::Utf8Path(Folder));
        fs::create_directories(test::Utf8Path(Corrected));
        test::WriteFile(Folder + "/原来.jpg", "original photo");
        test::WriteFile(Corrected + "/修正.jpg", "corrected photo");
    }

    test::TempDir dir;
    const std::string Folder = dir.Str() + "第一批";
    const std::string Corrected = dir.Str() + "第一批_修正";
    const std::string Kept = dir.Str() + "第一批_原始";
};

// Where the file system cannot swap two names (FAT, NTFS, older kernels), two
// renames in turn: each failure is undone or, when the undoing fails too, named.
TEST(PutInPlace, WithoutASwapTwoRenamesAreUndoneWhenTheSecondFails) {
    struct Case {
        const char* Name;
        int FailFirst, FailSecond, FailUndo;  // errno of that rename, 0 when it works
        bool Done;
        std::string AtFolder, AtKept, AtCorrected;
        std::string Reason;  // with the folders' names, as shown, for {F}, {K} and {C}
    };
    const std::vector<Case> cases = {
        {"both renames work", 0, 0, 0, true, "corrected", "original", "nothing", ""},
        {"the first fails", EACCES, 0, 0, false, "original", "nothing", "corrected",
         "无法把原来的文件夹改名为 {K}（没有权限）。原来的文件夹和修正后的文件夹都没有改动。"},
        {"the second fails and is undone", 0, EBUSY, 0, false, "original", "nothing", "corrected",
         "无法把修正后的文件夹改名为 {F}（文件夹正被使用）。原来的文件夹和修正后的文件夹都没有"
         "改动。"},
        {"the second fails and so does the undoing", 0, EROFS, EROFS, false, "nothing", "original",
         "corrected",
         "无法把修正后的文件夹改名为 {F}（只读文件系统）：原来的照片在 {K}，修正后的照片在 {C}。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Folders fresh;
        std::vector<std::pair<std::string, std::string>> renamed;
        FolderRenames renames;
        renames.Exchange = [](const std::string&, const std::string&) { return ENOSYS; };
        renames.RenameNoReplace = [&](const std::string& from, const std::string& to) {
            renamed.emplace_back(from, to);
            const int fail = renamed.size() == 1   ? c.FailFirst
                             : renamed.size() == 2 ? c.FailSecond
                                                   : c.FailUndo;
            return fail != 0 ? fail : RenameNoReplace(from, to);
        };
        const PutInPlaceResult result =
            PutCorrectedInPlace(fresh.Folder, fresh.Corrected, std::move(renames));
        EXPECT_EQ(result.Done, c.Done);
        EXPECT_EQ(Holds(fresh.Folder), c.AtFolder);
        EXPECT_EQ(Holds(fresh.Kept), c.AtKept);
        EXPECT_EQ(Holds(fresh.Corrected), c.AtCorrected);
        std::string reason = c.Reason;
        for (const auto& [mark, path] : {std::pair<std::string, std::string>{"{F}", fresh.Folder},
                                         {"{K}", fresh.Kept},
                                         {"{C}", fresh.Corrected}})
            if (const size_t at = reason.find(mark); at != std::string::npos)
                reason.replace(at, mark.size(), "[" + path + "]");
        EXPECT_EQ(PutInPlaceReason(result, Bracketed), reason);
        // The original aside first, then the corrected into its place, then back on failure.
        const std::vector<std::pair<std::string, std::string>> order = {
            {fresh.Folder, fresh.Kept},
            {fresh.Corrected, fresh.Folder},
            {fresh.Kept, fresh.Folder}};
        const size_t steps = c.FailFirst != 0 ? 1 : c.FailSecond != 0 ? 3 : 2;
        EXPECT_EQ(renamed, decltype(order)(order.begin(), order.begin() + steps));
    }
}

// The system's own renames, with and without its swap: the same end.
TEST(PutInPlace, TheOriginalIsKeptBesideAndTheCorrectedTakesItsName) {
    for (const bool swap : {true, false}) {
        SCOPED_TRACE(swap ? "with the swap" : "by two renames");
        Folders fresh;
        FolderRenames renames;
        if (!swap) renames.Exchange = [](const std::string&, const std::string&) { return ENOSYS; };
        const PutInPlaceResult result =
            PutCorrectedInPlace(fresh.Folder, fresh.Corrected, std::move(renames));
        ASSERT_TRUE(result.Done) << PutInPlaceReason(result);
        EXPECT_EQ(PutInPlaceReason(result), "");
        EXPECT_EQ(result.KeptAs, fresh.Kept);
        EXPECT_EQ(Holds(fresh.Folder), "corrected");
        EXPECT_EQ(Holds(fresh.Kept), "original");
        EXPECT_EQ(Holds(fresh.Corrected), "nothing");
        EXPECT_EQ(test::ReadFile(fresh.Kept + "/原来.jpg"), "original photo");
    }
}

// Cancelled before it starts, or while a rename waits for another program (the
// rename then gives up as a held folder's does): nothing moved, a half done
// step put back whatever the cancel.
TEST(PutInPlace, ACancelStopsItAndLeavesBothFoldersAsTheyWere) {
    struct Case {
        const char* Name;
        int CancelAtRename;  // the rename (from 1) that waits and is cancelled; 0: before any
        size_t Renames;      // renames asked for, the way back among them
    };
    const std::vector<Case> cases = {
        {"before it starts", 0, 0},
        {"while the original waits to be kept aside", 1, 1},
        {"while the corrected folder waits to take its place", 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Folders fresh;
        CancelFlag cancel;
        if (c.CancelAtRename == 0) cancel.Request();
        size_t renames = 0;
        FolderRenames seams;
        seams.Exchange = [](const std::string&, const std::string&) { return ENOSYS; };
        seams.RenameNoReplace = [&](const std::string& from, const std::string& to) {
            if (static_cast<int>(++renames) != c.CancelAtRename) return RenameNoReplace(from, to);
            cancel.Request();
            return EBUSY;
        };
        PutInPlaceWatch watch;
        watch.Cancel = &cancel;
        const PutInPlaceResult result =
            PutCorrectedInPlace(fresh.Folder, fresh.Corrected, std::move(seams), watch);
        EXPECT_FALSE(result.Done);
        EXPECT_EQ(result.Stop, PutInPlaceStop::Cancelled);
        EXPECT_TRUE(result.Undone);
        EXPECT_EQ(renames, c.Renames);
        EXPECT_EQ(PutInPlaceReason(result), "已取消替换。原来的文件夹和修正后的文件夹都没有改动。");
        EXPECT_EQ(Holds(fresh.Folder), "original");
        EXPECT_EQ(Holds(fresh.Corrected), "corrected");
        EXPECT_EQ(Holds(fresh.Kept), "nothing");
    }
}

TEST(PutInPlace, ATakenNameIsRefusedBeforeAnythingMoves) {
    for (const bool swap : {true, false}) {
        SCOPED_TRACE(swap ? "with the swap" : "by two renames");
        Folders fresh;
        fs::create_directories(test::Utf8Path(fresh.Kept));
        int calls = 0;
        FolderRenames renames;
        renames.Exchange = [&](const std::string& a, const std::string& b) {
            ++calls;
            return swap ? ExchangePaths(a, b) : ENOSYS;
        };
        renames.RenameNoReplace = [&](const std::string& from, const std::string& to) {
            ++calls;
            return RenameNoReplace(from, to);
        };
        const PutInPlaceResult result =
            PutCorrectedInPlace(fresh.Folder, fresh.Corrected, std::move(renames));
        EXPECT_FALSE(result.Done);
        EXPECT_EQ(PutInPlaceReason(result),
                  "无法替换：" + fresh.Kept + " 已存在。原来的文件夹和修正后的文件夹都没有改动。");
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(Holds(fresh.Folder), "original");
        EXPECT_EQ(Holds(fresh.Corrected), "corrected");
        EXPECT_EQ(Holds(fresh.Kept), "other");
    }
}

}  // namespace
}  // namespace qolt
