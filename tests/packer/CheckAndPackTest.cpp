// The check-and-pack run's cases that hold on every platform; CheckAndPackPosixTest.cpp
// has the rest.
#include "packer/CheckAndPack.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "CheckAndPackFixture.h"
#include "packer/EarlierArchive.h"
#include "packer/PackReasons.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::CheckAndPackTest;
using test::EndsWithPackFailed;
using test::Names;
using test::PhotoBytes;
using test::ReadFile;
using test::Report;
using test::ScopedEnv;
using test::StandIn;
using test::Utf8Path;
using test::WriteFile;

TEST_F(CheckAndPackTest, ProgressArrivesInOrderWithSaneCounts) {
    // The archiver goes on only once its first percentage has been seen.
    const std::string go = Bench.Root() + "go";
    Bench.Install("rar", {.Output = "\b\b\b\b 30%",
                          .WaitFor = go,
                          .OutputAfterWait = "\b\b\b\b100%",
                          .ArchiveBytes = "NEW"});
    Bench.Install("unrar", {.Output = "\b\b\b\b 60%"});
    std::vector<RunProgress> reports;
    RunControl control;
    control.Progress = [&](const RunProgress& p) {
        reports.push_back(p);
        // Packing may first be reported with zero bytes, so only a count above zero shows that the
        // 30% was read.
        if (p.Phase == RunPhase::Packing && p.BytesDone > 0) WriteFile(go, "");
    };
    const CheckAndPackResult result = Run(control);
    ASSERT_EQ(result.Outcome.Result, PackResult::Succeeded) << result.Outcome.Reason;
    EXPECT_EQ(result.Outcome.Reason, "");
    EXPECT_EQ(result.Notices, std::vector<std::string>{});
    EXPECT_FALSE(result.Cancelled);
    EXPECT_FALSE(result.FolderMissing);
    EXPECT_EQ(result.Folder, Folder);

    ASSERT_FALSE(reports.empty());
    std::set<RunPhase> phases;
    // Starting from the first report means the first pass compares it with itself, which satisfies
    // every ordering check.
    RunProgress previous = reports.front();
    for (const RunProgress& p : reports) {
        SCOPED_TRACE(std::to_string(static_cast<int>(p.Phase)) + ": " +
                     std::to_string(p.FilesDone) + "/" + std::to_string(p.FilesTotal) + " " +
                     std::to_string(p.BytesDone) + "/" + std::to_string(p.BytesTotal));
        phases.insert(p.Phase);
        // Phases may only move forward, in the order of the enum's values.
        EXPECT_GE(p.Phase, previous.Phase);
        EXPECT_LE(p.FilesDone, p.FilesTotal);
        EXPECT_LE(p.BytesDone, p.BytesTotal);
        if (p.Phase == RunPhase::Checking) {
            EXPECT_EQ(p.FilesTotal, 3u);
            // Photos are sized as they are opened: the total grows to their bytes.
            EXPECT_LE(p.BytesTotal, PhotoBytes);
            // Once no file is left unsized, the total must be exact rather than just within its
            // upper limit.
            if (p.FilesUnsized == 0) {
                EXPECT_EQ(p.BytesTotal, PhotoBytes);
            }
            // The growing total is compared only between two checking reports, as the later phases
            // may report a total of zero.
            if (previous.Phase == RunPhase::Checking) {
                EXPECT_GE(p.BytesTotal, previous.BytesTotal);
            }
        } else {
            // Packing and testing count bytes alone; their total is either still zero or the full
            // size of the photos.
            EXPECT_EQ(p.FilesTotal, 0u);
            EXPECT_TRUE(p.BytesTotal == 0 || p.BytesTotal == PhotoBytes);
        }
        // Counts start again with each phase, so they are compared only within one.
        if (p.Phase == previous.Phase) {
            EXPECT_GE(p.FilesDone, previous.FilesDone);
            EXPECT_GE(p.BytesDone, previous.BytesDone);
        }
        previous = p;
    }
    // Checking, packing and testing must each have reported at least once.
    EXPECT_EQ(phases.size(), 3u);
    // Searches from the back to find the final checking report, where all three photos and all
    // their bytes must be accounted for.
    const auto lastCheck = std::find_if(reports.rbegin(), reports.rend(), [](const RunProgress& p) {
        return p.Phase == RunPhase::Checking;
    });
    EXPECT_EQ(lastCheck->FilesDone, 3u);
    EXPECT_EQ(lastCheck->BytesDone, PhotoBytes);
    EXPECT_EQ(lastCheck->BytesTotal, PhotoBytes);
    const auto halfway = std::find_if(reports.begin(), reports.end(), [](const RunProgress& p) {
        return p.Phase == RunPhase::Testing && p.BytesDone > 0;
    });
    ASSERT_NE(halfway, reports.end());
    // The tester's 60% is turned into bytes of the photos: 90000 * 60 / 100 = 54000.
    EXPECT_EQ(halfway->BytesDone, PhotoBytes * 60 / 100);
    EXPECT_EQ(reports.back().Phase, RunPhase::Testing);
    // The tester was given nothing beyond 60% to print, so the full count has to come from the end
    // of the phase and not from its output.
    EXPECT_EQ(reports.back().BytesDone, PhotoBytes);

    const std::string tally =
        "未通过检查文件数 ( 0 )     警告文件数 ( 0 )     通过检查文件数 ( 3 )     ";
    EXPECT_EQ(Report(result), "\r\n\r\n检查结果:\r\n" + tally + "\r\n" +
                                  std::string(ReportSeparator) +
                                  "\r\n压包结果:\r\n压包成功！\r\n照片检查通过，对照片文件夹压包"
                                  "任务完成。\r\n生成的文件路径:  " +
                                  Archive + "\r\n");
    EXPECT_EQ(ReadFile(Archive), "NEW");
}

struct CancelCase {
    std::string Name;
    RunPhase Phase;  // the cancel comes once this phase has moved on
    // The exact text expected in the outcome, which depends on how far the run had got.
    std::string Reason;
};

TEST_F(CheckAndPackTest, CancelAtEachPhaseEndsTheToolAndKeepsTheEarlierArchive) {
    // Prints 10% so that progress moves, then stays alive until killed; a cancel that merely
    // waited for the tool would never return.
    const StandIn forever{.Output = "\b\b\b\b 10%", .RunUntilKilled = true};
    const std::vector<CancelCase> cases = {
        {"while checking", RunPhase::Checking,
         "已取消：检查未完成，程序未对所选照片文件夹进行压包。"},
        {"while packing", RunPhase::Packing, CancelledReason(false)},
        {"while testing", RunPhase::Testing, CancelledReason(true)},
    };
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const test::ProcessWatch watch;
        WriteFile(Archive, "OLD");
        // The records outlive a case. Left in place, an old pid file would pass for a started
        // tool, and old calls would make it look as if a tool had run after the cancel.
        for (const std::string record : {"rar.calls", "rar.pid", "unrar.calls", "unrar.pid"})
            fs::remove(Utf8Path(Bench.Root() + record));
        // Only the tool of the phase to be cancelled hangs; the other one finishes normally so
        // that the run gets that far.
        Bench.Install("rar",
                      c.Phase == RunPhase::Packing ? forever : StandIn{.ArchiveBytes = "NEW"});
        Bench.Install("unrar", c.Phase == RunPhase::Testing ? forever : StandIn{});
        CancelFlag cancel;
        RunControl control;
        control.Cancel = &cancel;
        control.Progress = [&](const RunProgress& p) {
            // Checking moves on by files or bytes, the tools by bytes alone: 10% of 90000 gives
            // 9000. Waiting for a count above zero makes the cancel arrive in the middle of the
            // phase, not at its start.
            if (p.Phase == c.Phase && (p.FilesDone > 0 || p.BytesDone > 0)) cancel.Request();
        };
        const CheckAndPackResult result = Run(control);
        EXPECT_TRUE(result.Cancelled);
        // A cancel counts as Failed even while checking, unlike photos that do not pass, which
        // give NotAttempted.
        EXPECT_EQ(result.Outcome.Result, PackResult::Failed);
        EXPECT_EQ(result.Outcome.Reason, c.Reason);
        if (c.Phase != RunPhase::Checking) {
            const std::string running = c.Phase == RunPhase::Packing ? "rar" : "unrar";
            // Proves that the tool had really started; otherwise the checks that it no longer runs
            // would pass without showing anything.
            EXPECT_TRUE(fs::exists(Utf8Path(Bench.Root() + running + ".pid")));
        }
        EXPECT_FALSE(Bench.StillRunning("rar"));
        EXPECT_FALSE(Bench.StillRunning("unrar"));
        // Looks beyond the two recorded pids, so a child process that a tool left behind is caught
        // too.
        EXPECT_EQ(watch.LiveBelow(), std::vector<std::string>{});
        EXPECT_EQ(ReadFile(Archive), "OLD");
        // Exactly the folder and the archive: neither a copy set aside nor a partly written
        // archive may stay behind.
        EXPECT_EQ(Names(Parent), (std::set<std::string>{"批次01", "批次01.uif"}));
        if (c.Phase == RunPhase::Checking) {
            EXPECT_EQ(Bench.Calls("rar"), std::nullopt);
            // If all three had passed, the cancel would have come too late to interrupt the check.
            EXPECT_LT(result.Session.PassCount, 3);
        }
        if (c.Phase == RunPhase::Packing) {
            EXPECT_EQ(Bench.Calls("unrar"), std::nullopt);
        }
        EXPECT_TRUE(EndsWithPackFailed(Report(result))) << Report(result);
    }
}

// What a killed run left is put right first, for the window as for the console, and
// the operator is told; the run then goes on as usual.
TEST_F(CheckAndPackTest, WhatAKilledRunLeftIsSettledFirstAndTold) {
    struct Case {
        std::string Name;
        std::optional<std::string> Unconfirmed;  // under the archive's name
        bool PhotosFail;
        std::string Notice;  // for Archive
        std::string After;   // the archive afterwards
    };
    const std::vector<Case> cases = {
        {"copy aside only", std::nullopt, false, LeftoverPutBackNotice(Archive), "NEW"},
        {"copy aside and an untested archive", "UNTESTED", false, LeftoverReplacedNotice(Archive),
         "NEW"},
        {"and the photos now fail", "UNTESTED", true, LeftoverReplacedNotice(Archive), "EARLIER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The case before leaves its archive in the parent, which would be taken for an
        // unconfirmed one here, so everything is rebuilt.
        fs::remove_all(Utf8Path(Parent));
        MakePhotos();
        // One file that is no photo makes the check fail, so the run settles the leftover but
        // never packs.
        if (c.PhotosFail) WriteFile(Folder + "坏.jpg", "no photo");
        if (c.Unconfirmed) WriteFile(Archive, *c.Unconfirmed);
        // Stands for a run killed after it had set the earlier archive aside; with Unconfirmed
        // also written, it had already put a new one under the name.
        WriteFile(EarlierArchive::AsidePathFor(Archive), "EARLIER");
        const CheckAndPackResult result = Run();
        EXPECT_EQ(result.Outcome.Result,
                  c.PhotosFail ? PackResult::NotAttempted : PackResult::Succeeded);
        // Fatal, because front() on an empty vector is undefined.
        ASSERT_FALSE(result.Notices.empty());
        EXPECT_EQ(result.Notices.front(), c.Notice);
        // When the photos pass, the new archive replaces the restored one. When they fail, EARLIER
        // remains, which shows that settling does not depend on the pack going ahead.
        EXPECT_EQ(ReadFile(Archive), c.After);
        EXPECT_EQ(Names(Parent), (std::set<std::string>{"批次01", "批次01.uif"}));
    }
}

TEST_F(CheckAndPackTest, ReportIsTheSameWhateverTheNumberOfCheckWorkers) {
    const std::string photo = test::MakeJpeg({});
    for (int i = 0; i < 24; ++i) {
        const std::string name = Folder + "考生" + std::to_string(100 + i);
        // Cases 0 to 3 get four files each and the default eight, so with the fixture's three
        // photos there are 27 files, of mixed sizes and outcomes.
        switch (i % 6) {
            case 0:
                WriteFile(name + ".jpg", test::MakeJpeg({.Width = 400, .Height = 400}));
                break;
            case 1:
                WriteFile(name + ".png", test::MakePng());
                break;
            case 2:
                // One byte more than 1024 * 1024.
                WriteFile(name + ".jpg", test::PadToSize(photo, 1048577));
                break;
            case 3:
                WriteFile(name + ".jpg", "not a photo");
                break;
            default:
                WriteFile(name + ".jpg", photo);
                break;
        }
    }
    // The run with one worker is the reference that the others are compared with.
    const CheckAndPackResult single = Run({}, 1);
    ASSERT_EQ(single.Outcome.Result, PackResult::NotAttempted);
    // Needs both failures and passes: with only one kind, results in the wrong order or block
    // could go unnoticed.
    EXPECT_GT(single.Session.FailCount, 0);
    EXPECT_GT(single.Session.PassCount, 0);
    for (const unsigned workers : {2u, 4u, 8u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        const CheckAndPackResult parallel = Run({}, workers);
        // Compares the whole text, so the order of the lines must not depend on which worker
        // finishes first.
        EXPECT_EQ(Report(parallel), Report(single));
        EXPECT_EQ(parallel.Session.FailCount, single.Session.FailCount);
        EXPECT_EQ(parallel.Session.WarnCount, single.Session.WarnCount);
        EXPECT_EQ(parallel.Session.PassCount, single.Session.PassCount);
        EXPECT_EQ(parallel.Outcome.Result, single.Outcome.Result);
    }
    // Covers all four runs at once, since the tool's record is not cleared between them.
    EXPECT_EQ(Bench.Calls("rar"), std::nullopt);
}

// The case table's lambdas are not members, so they cannot reach the fixture's protected fields;
// these public methods open just what they need.
class ReasonForEveryFailure : public CheckAndPackTest {
  public:
    void Install(const std::string& tool, const StandIn& standIn) { Bench.Install(tool, standIn); }
    void Remove(const std::string& tool) { fs::remove(Utf8Path(Tool(tool))); }
    std::string Tool(const std::string& tool) const { return Bench.ToolPath(tool); }
    const std::string& FolderPath() const { return Folder; }
    const std::string& ParentPath() const { return Parent; }
    // Laid over the fixture's own password for a single case; the loop resets it before the next
    // one.
    std::optional<ScopedEnv> PasswordOverride;
    // Lets a case act in the middle of a run; the loop's progress callback calls it when it is
    // set.
    std::function<void(const RunProgress&)> OnProgress;
};

struct ReasonCase {
    std::string Name;
    std::function<void(ReasonForEveryFailure&)> Arrange;
    // A function and not a string, because the tool and folder paths are known only once the
    // fixture exists.
    std::function<std::string(const ReasonForEveryFailure&)> Reason;
    PackResult Result = PackResult::Failed;
};

TEST_F(ReasonForEveryFailure, IsInTheOutcomeAndNotInTheReport) {
    using T = ReasonForEveryFailure;
    const std::vector<ReasonCase> cases = {
        {"archiver missing", [](T& t) { t.Remove("rar"); },
         [](const T& t) { return "找不到压包程序：" + t.Tool("rar"); }},
        {"tester missing", [](T& t) { t.Remove("unrar"); },
         [](const T& t) { return "找不到测试程序：" + t.Tool("unrar"); }},
        {"archiver not a program",
         [](T& t) {
             WriteFile(t.Tool("rar"), "not a program\n");
             // Takes away the execute bit where there is one; the text content makes the file
             // useless as a program elsewhere.
             fs::permissions(Utf8Path(t.Tool("rar")),
                             fs::perms::owner_read | fs::perms::owner_write);
         },
         [](const T& t) { return "压包程序不能运行（不是可执行文件）：" + t.Tool("rar"); }},
        {"disk full",
         [](T& t) {
             // Exit code and message are both given; the reason names the archive's parent folder,
             // not the x in the tool's output.
             t.Install("rar", {5, "Write error in x: No space left on device\n"});
         },
         [](const T& t) {
             return "磁盘空间不足：" + t.ParentPath() +
                    " 所在的磁盘放不下压包文件，请腾出空间后重新压包。";
         }},
        {"the test finds damage",
         [](T& t) {
             // The exit code 3 comes back in the reason text below.
             t.Install("unrar", {3, "CRC failed\n"});
         },
         [](const T&) {
             return std::string(
                 "压包文件测试未通过：测试程序发现压包文件有损坏或无法打开（退出码 "
                 "3），详情见运行日志。");
         }},
        {"the folder changes during the pack",
         [](T& t) {
             // Added while the archiver runs, once it has shown its first percentage.
             t.Install("rar", {.Output = "\b\b\b\b 50%", .ArchiveBytes = "NEW"});
             // Runs after Arrange has returned. Capturing t by reference is fine, as it is the
             // fixture itself, which outlives the run.
             t.OnProgress = [&t](const RunProgress& p) {
                 if (p.Phase == RunPhase::Packing && p.BytesDone > 0)
                     WriteFile(t.FolderPath() + "new.jpg", "x");
             };
         },
         [](const T&) { return FolderChangedReason(); }},
        {"no password",
         [](T& t) { t.PasswordOverride.emplace(ArchivePasswordVariable, std::nullopt); },
         [](const T&) {
             return std::string(
                 "未设置压包密码：请管理员设置环境变量 QOLT_ARCHIVE_PASSWORD，"
                 "或在程序目录的 archive-password 文件中写入密码。");
         }},
        {"password too short",
         [](T& t) { t.PasswordOverride.emplace(ArchivePasswordVariable, "short"); },
         [](const T&) { return PasswordTooShortReason(); }},
        {"the folder is gone", [](T& t) { fs::remove_all(Utf8Path(t.FolderPath())); },
         [](const T& t) { return "文件夹不存在：" + t.FolderPath(); }, PackResult::NotAttempted},
        {"a file in place of the folder",
         [](T& t) {
             fs::remove_all(Utf8Path(t.FolderPath()));
             // Folder ends with a path delimiter; cutting it off gives the name under which a
             // plain file can take the folder's place. The reason still shows the path with the
             // delimiter.
             WriteFile(t.FolderPath().substr(0, t.FolderPath().size() - 1), "x");
         },
         [](const T& t) { return "所选路径不是文件夹：" + t.FolderPath(); },
         PackResult::NotAttempted},
    };
    for (const ReasonCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A case may delete the folder, add files or leave an archive, so the parent is rebuilt.
        // MakePhotos also reinstalls both tools, including any that was removed or replaced.
        fs::remove_all(Utf8Path(Parent));
        MakePhotos();
        PasswordOverride.reset();
        OnProgress = nullptr;
        c.Arrange(*this);

        RunControl control;
        control.Progress = [this](const RunProgress& p) {
            // OnProgress is looked up at each report, and may be empty, as calling an empty
            // std::function throws.
            if (OnProgress) OnProgress(p);
        };
        const CheckAndPackResult result = Run(control);
        const std::string reason = c.Reason(*this);
        EXPECT_EQ(result.Outcome.Result, c.Result);
        EXPECT_EQ(result.Outcome.Reason, reason);
        // In this table only the two cases without a usable folder expect NotAttempted, so that
        // result stands for the flag as well.
        EXPECT_EQ(result.FolderMissing, c.Result == PackResult::NotAttempted);
        EXPECT_FALSE(result.Cancelled);
        const std::string report = Report(result);
        // The reason belongs to the outcome alone; the report keeps its fixed wording, which ends
        // with the failure line when packing failed.
        EXPECT_EQ(report.find(reason), std::string::npos) << report;
        if (c.Result == PackResult::Failed) {
            EXPECT_TRUE(EndsWithPackFailed(report)) << report;
        }
    }
}

}  // namespace
}  // namespace qolt
