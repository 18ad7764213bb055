// A photo that another program holds open on Windows: the report keeps its own
// words, and the real reason follows it and goes into the run log.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "CheckAndPackFixture.h"
#include "platform/Text.h"
#include "platform/WidePath_win.h"

namespace qolt::test {
namespace {

struct Holder {
    const char* Name;
    DWORD Access;
    DWORD Share;
    bool Blocks;
};

// How programs that keep a photo open hold it; the check shares with readers only.
constexpr Holder Holders[] = {
    {"AnEditorSavingIt", GENERIC_WRITE, 0, true},
    {"ASyncClientReadingItAlone", GENERIC_READ, 0, true},
    {"AWriterThatLetsOthersRead", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, true},
    {"AScannerThatSharesEverything", GENERIC_READ,
     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
};

class HeldPhoto : public CheckAndPackTest, public testing::WithParamInterface<Holder> {};

TEST_P(HeldPhoto, KeepsTheReportsWordsAndNamesTheHolderAfterItAndInTheRunLog) {
    const Holder holder = GetParam();
    const std::string photo = Folder + "p30000.jpg";
    const HANDLE held = CreateFileW(WidePath(photo).c_str(), holder.Access, holder.Share, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const CheckAndPackResult result = Run({}, 1);
    CloseHandle(held);

    if (!holder.Blocks) {
        EXPECT_EQ(result.Session.FailCount, 0);
        EXPECT_EQ(result.Outcome.Result, PackResult::Succeeded);
        EXPECT_TRUE(result.Notices.empty());
        EXPECT_EQ(Log.Lines(), "");
        return;
    }
    EXPECT_EQ(result.Session.FailCount, 1);
    EXPECT_EQ(result.Session.PassCount, 2);
    EXPECT_EQ(Utf16ToUtf8(result.Session.FailText),
              "检查不通过：\r\n1) p30000.jpg   文件为系统不能识别的类型");
    EXPECT_EQ(result.Outcome.Result, PackResult::NotAttempted);
    ASSERT_EQ(result.Notices.size(), 1u);
    EXPECT_EQ(result.Notices[0],
              "照片 p30000.jpg 无法读取：文件正被其他程序占用（如同步软件、杀毒软件或图片编辑器），"
              "请关闭该程序后重新检查。");
    EXPECT_EQ(Log.Lines(),
              LogLine("CheckPhoto File:[" + photo + "], Message:[文件正被其他程序占用]"));
    EXPECT_FALSE(std::filesystem::exists(Utf8Path(Archive)));
}

INSTANTIATE_TEST_SUITE_P(Holders, HeldPhoto, testing::ValuesIn(Holders),
                         [](const testing::TestParamInfo<Holder>& info) {
                             return info.param.Name;
                         });

}  // namespace
}  // namespace qolt::test
