// Files that another program holds open on Windows: a photo keeps the report's
// own words, and the real reason follows it and goes into the run log; an
// earlier archive a scanner holds is waited for, and named when it stays held.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "CheckAndPackFixture.h"
#include "platform/SharingRetry_win.h"
#include "platform/Text.h"
#include "platform/WidePath_win.h"
#include "run-model/ReportBlocks.h"

namespace qolt::test {
namespace {

// Access and Share go straight to CreateFileW; Blocks says whether the check's own open is then
// refused.
struct Holder {
    const char* Name;
    DWORD Access;
    DWORD Share;
    // Windows compares both ways: the third holder shares reading, yet still blocks, because it
    // has write access and the check does not share with writers.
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
    // Opened before the run and kept open throughout it, so the check meets the sharing conflict
    // however often it tries.
    const HANDLE held = CreateFileW(WidePath(photo).c_str(), holder.Access, holder.Share, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const CheckAndPackResult result = Run({}, 1);
    CloseHandle(held);

    // A holder that only reads and shares everything must leave no trace: no notice and no log
    // line.
    if (!holder.Blocks) {
        EXPECT_EQ(result.Session.FailCount, 0);
        EXPECT_EQ(result.Outcome.Result, PackResult::Succeeded);
        EXPECT_TRUE(result.Notices.empty());
        EXPECT_EQ(Log.Lines(), "");
        return;
    }
    // Only the held photo fails; the other two are still checked and pass.
    EXPECT_EQ(result.Session.FailCount, 1);
    EXPECT_EQ(result.Session.PassCount, 2);
    EXPECT_EQ(BlockText(result.Session, CheckVerdict::Failed),
              "检查不通过：\r\n1) p30000.jpg   文件为系统不能识别的类型");
    // One unreadable photo is enough to keep the archiver from being tried, which is why no
    // archive may exist below.
    EXPECT_EQ(result.Outcome.Result, PackResult::NotAttempted);
    // Fatal on purpose, since the next line indexes the first notice.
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
                             // GoogleTest puts this into the test name, so each holder's Name must
                             // be unique and hold only letters, digits or underscores.
                             return info.param.Name;
                         });

TEST_F(CheckAndPackTest, AnEarlierArchiveAScannerHoldsIsWaitedForAndNamedWhenItStaysHeld) {
    const struct {
        const char* Name;
        // How long a refused file operation may go on being retried. In the first case 20000 ms
        // far exceeds the 300 ms hold; in the second the hold lasts until the run is over, so no
        // budget would be enough.
        std::chrono::milliseconds Budget;
        bool Packs;
    } cases[] = {
        {"released while the move waits", std::chrono::milliseconds(20000), true},
        {"held beyond the wait", std::chrono::milliseconds(300), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(Archive, "OLD");
        SetSharingRetryBudget(c.Budget);
        // Without FILE_SHARE_DELETE in the share mode, Windows refuses to rename or delete the
        // file while this handle is open, though others may read and write it.
        const HANDLE scanner =
            CreateFileW(WidePath(Archive).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        // Must come before the thread starts: a fatal assertion returns at once, and destroying a
        // thread that was not joined ends the process.
        ASSERT_NE(scanner, INVALID_HANDLE_VALUE);
        std::thread closer([&] {
            // Each handle is closed exactly once: here when the run should succeed, otherwise
            // after Run has returned.
            if (!c.Packs) return;
            Sleep(300);
            CloseHandle(scanner);
        });
        const CheckAndPackResult result = Run({}, 1);
        // Joined before the checks, so the handle is closed by the time the archive is read.
        closer.join();
        if (!c.Packs) CloseHandle(scanner);
        // The budget is set outside the fixture and outlives this case, so the tests that follow
        // must not inherit 300 ms.
        SetSharingRetryBudget(std::chrono::milliseconds(10000));
        if (c.Packs) {
            EXPECT_EQ(result.Outcome.Result, PackResult::Succeeded) << result.Outcome.Reason;
            EXPECT_EQ(ReadFile(Archive), "NEW");
        } else {
            EXPECT_EQ(result.Outcome.Result, PackResult::Failed);
            EXPECT_NE(result.Outcome.Reason.find("文件正被其他程序占用"), std::string::npos)
                << result.Outcome.Reason;
            // A move that was given up must leave the earlier archive under its own name with its
            // content unchanged.
            EXPECT_EQ(ReadFile(Archive), "OLD");
        }
    }
}

// No earlier archive exists here: the archiver itself reports the holder, with exit code 9 and a
// message, and the reason must speak of the newly made file.
TEST_F(CheckAndPackTest, AnArchiveTheArchiverCouldNotNameForAHolderIsSaidSo) {
    Bench.Install("rar", {.ExitCode = 9,
                          .Output = "Cannot create " + Archive +
                                    ": the file is held by another program\r\n"});
    const CheckAndPackResult result = Run({}, 1);
    EXPECT_EQ(result.Outcome.Result, PackResult::Failed);
    EXPECT_EQ(result.Outcome.Reason,
              "新生成的压包文件正被其他程序占用（常见于杀毒软件正在扫描它），无法完成压包，"
              "请稍后重新检查并压包。");
}

}  // namespace
}  // namespace qolt::test
