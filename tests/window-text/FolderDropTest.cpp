/*
 * Runs lists of dropped items through JudgeDrop and compares the whole verdict, then checks one
 * sentence about a missing tool. A verdict carries one folder, a list of several, or a refusal;
 * the table expects the unused parts to be empty, so a verdict that mixes them fails.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "window-text/FolderDrop.h"
#include "window-text/MissingToolText.h"

namespace qolt {
namespace {

TEST(JudgeDrop, TakesOneFolderOrSeveralAsSitesAndNamesWhyAnythingElseIsRefused) {
    // The two flags say whether the path exists and whether it is a folder.
    const DroppedItem folder{"D:\\考生\\照片", true, true};
    const DroppedItem file{"D:\\考生\\张三.jpg", true, false};
    const DroppedItem gone{"D:\\不在了", false, false};
    const DroppedItem other{"D:\\考生\\第02考点", true, true};
    struct Case {
        const char* Name;
        std::vector<DroppedItem> Items;
        bool Running;
        std::string Folder;
        std::string Refusal;
        std::vector<std::string> Folders{};
    };
    // A lone folder fills Folder and leaves Folders empty; two folders do the opposite, in the
    // order dropped. A lone bad item is named in its refusal, while one among several gets a
    // general sentence without a path.
    const std::vector<Case> cases = {
        {"a folder", {folder}, false, folder.Path, ""},
        {"a file", {file}, false, "", "拖入的是文件，不是文件夹：«D:\\考生\\张三.jpg»"},
        {"a missing path", {gone}, false, "", "拖入的文件夹不存在：«D:\\不在了»"},
        {"two folders", {folder, other}, false, "", "", {folder.Path, other.Path}},
        {"a folder and a file",
         {folder, file},
         false,
         "",
         "一次只能拖入一个文件夹，或几个考点文件夹。"},
        {"a folder and a missing one",
         {folder, gone},
         false,
         "",
         "一次只能拖入一个文件夹，或几个考点文件夹。"},
        {"two folders during a run",
         {folder, other},
         true,
         "",
         "正在检查并压包，请等这次运行结束后再拖入文件夹。"},
        {"nothing", {}, false, "", "拖入的内容里没有文件夹。"},
        {"during a run", {folder}, true, "", "正在检查并压包，请等这次运行结束后再拖入文件夹。"},
    };
    // The window's own rendering of a name, told apart from the text around it.
    const auto showName = [](std::string_view name) { return "«" + std::string(name) + "»"; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const DropVerdict verdict = JudgeDrop(c.Items, c.Running, showName);
        EXPECT_EQ(verdict.Folder, c.Folder);
        EXPECT_EQ(verdict.Folders, c.Folders);
        EXPECT_EQ(verdict.Refusal, c.Refusal);
        // An empty drop also counts as refused, because it has a refusal text.
        EXPECT_EQ(verdict.Accepted(), c.Refusal.empty());
    }
}

TEST(MissingToolText, NamesTheToolAndItsFolderThenTheResource) {
    EXPECT_EQ(MissingToolText("Rar.exe", "C:\\照片工具\\bin\\", "rar"),
              "找不到工具 Rar.exe，它应在文件夹 C:\\照片工具\\bin\\ 中。\nResource rar not found");
}

}  // namespace
}  // namespace qolt
