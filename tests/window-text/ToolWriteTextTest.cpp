/*
 * Checks the message shown when a bundled tool cannot be written: the tool and the system's reason
 * come first, then advice chosen by the kind of problem, then the path on its own last line.
 * ErrorBoxText is run on the result to check how the two work together.
 */
#include <gtest/gtest.h>

#include <string>

#include "window-text/ErrorBoxText.h"
#include "window-text/ToolWriteText.h"

namespace qolt {
namespace {

const std::string Path = "C:\\Program Files\\photopack\\bin\\Rar.exe";

TEST(ToolWriteText, SaysWhatHappenedWhatToDoAndTheFileLast) {
    const struct {
        ToolWriteProblem Problem;
        const char* Advice;
    } cases[] = {
        {ToolWriteProblem::Denied,
         "请让管理员重新安装本程序，或把整个程序文件夹复制到可以写入的位置"},
        {ToolWriteProblem::Quarantined, "请在杀毒软件中恢复它，把程序文件夹加入信任列表"},
        {ToolWriteProblem::InUse, "文件正被其他程序占用"},
        {ToolWriteProblem::DiskFull, "磁盘空间不足。请腾出空间后重新启动本程序。"},
        {ToolWriteProblem::ReadOnlyMedium, "程序所在的磁盘是只读的"},
        {ToolWriteProblem::Other, "请让管理员重新安装本程序。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Advice);
        const std::string text = ToolWriteText(c.Problem, "Rar.exe", Path, "拒绝访问。");
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // check.
        EXPECT_EQ(text.rfind("无法把工具 Rar.exe 写入程序的 bin 文件夹（拒绝访问。）。", 0), 0u)
            << text;
        EXPECT_NE(text.find(c.Advice), std::string::npos) << text;
        EXPECT_TRUE(text.ends_with("\n文件：" + Path)) << text;
        EXPECT_EQ(text.find("Cannot"), std::string::npos);
        // The box's final period follows the path, never a Chinese full stop.
        EXPECT_TRUE(ErrorBoxText(text).ends_with("Rar.exe."));
    }
    // With no system reason the brackets disappear too, and the whole text is compared, line break
    // included.
    EXPECT_EQ(ToolWriteText(ToolWriteProblem::Other, "UnRAR.exe", "D:\\bin\\UnRAR.exe", ""),
              "无法把工具 UnRAR.exe 写入程序的 bin 文件夹。请让管理员重新安装本程序。\n"
              "文件：D:\\bin\\UnRAR.exe");
}

}  // namespace
}  // namespace qolt
