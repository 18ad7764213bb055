// What a window's report menu and offers may act on, after which run.
#include "run-front/ShownRun.h"

#include <gtest/gtest.h>

#include <vector>

namespace qolt {
namespace {

// A successful run to start from; the tests change single fields to get the other kinds. With an
// empty archive it is a success that names no file.
CheckAndPackResult Packed(const std::string& archive) {
    CheckAndPackResult result;
    result.Folder = "/照片/第一批/";
    result.Outcome.Result = PackResult::Succeeded;
    result.Outcome.ArchivePath = archive;
    return result;
}

// ActionsOn judges the run, the session's counts and whether a run is going; ReportMenuCommands
// turns that into the list. Fix needs a failure or a warning, and a run neither cancelled nor
// without its folder. Opening the folder and copying the path need an archive path. Saving needs
// only a run to show, and while another is going the menu is empty.
TEST(ShownRun, WhatTheMenuOffersAfterWhichRun) {
    // The session gets its counts but no entries, which is all these cases need.
    const auto withFailures = [](int fails, int warnings) {
        CheckSession session;
        session.FailCount = fails;
        session.WarnCount = warnings;
        return session;
    };
    // This run, gone and notPacked all meet 3 failures in the table, so only the run's own state
    // can make their menus differ.
    CheckAndPackResult cancelled = Packed("");
    cancelled.Outcome.Result = PackResult::Failed;
    cancelled.Cancelled = true;
    CheckAndPackResult gone = Packed("");
    gone.Outcome.Result = PackResult::NotAttempted;
    gone.FolderMissing = true;
    CheckAndPackResult notPacked = Packed("");
    notPacked.Outcome.Result = PackResult::NotAttempted;
    using C = ReportCommand;
    const struct Case {
        const char* What;
        ShownRun Run;
        CheckSession Session;
        bool Running;
        std::vector<ReportCommand> Commands;
    } cases[] = {
        {"no run yet", ShownRun{}, withFailures(1, 0), false, {}},
        {"packed",
         ShownRunOf(Packed("/照片/第一批.uif")),
         withFailures(0, 0),
         false,
         {C::OpenFolder, C::CopyPath, C::SaveReport}},
        {"packed with warnings",
         ShownRunOf(Packed("/照片/第一批.uif")),
         withFailures(0, 2),
         false,
         {C::Fix, C::OpenFolder, C::CopyPath, C::SaveReport}},
        {"a run going", ShownRunOf(Packed("/照片/第一批.uif")), withFailures(0, 2), true, {}},
        {"packed, but no archive named",
         ShownRunOf(Packed("")),
         withFailures(0, 0),
         false,
         {C::SaveReport}},
        {"failures", ShownRunOf(notPacked), withFailures(3, 0), false, {C::Fix, C::SaveReport}},
        {"cancelled", ShownRunOf(cancelled), withFailures(3, 0), false, {C::SaveReport}},
        {"the folder gone", ShownRunOf(gone), withFailures(3, 0), false, {C::SaveReport}},
    };
    for (const Case& c : cases) {
        const ReportActions actions = ActionsOn(c.Run, c.Session, c.Running);
        // Vectors compare in order, so a command in the wrong place fails too.
        EXPECT_EQ(ReportMenuCommands(actions), c.Commands) << c.What;
    }
}

TEST(ShownRun, TakesWhatTheMenuNeedsFromTheRun) {
    CheckAndPackResult result = Packed("/照片/第一批.uif");
    // Set on top of a success so that the copy shows; false would look like a field never filled.
    result.Cancelled = true;
    const ShownRun run = ShownRunOf(result);
    EXPECT_TRUE(run.Shown);
    EXPECT_EQ(run.Folder, "/照片/第一批/");
    EXPECT_EQ(run.Outcome.ArchivePath, "/照片/第一批.uif");
    EXPECT_TRUE(run.Cancelled);
    EXPECT_FALSE(run.Fixable) << "known only once its scan has ended";
}

// STREQ compares the characters, where EXPECT_EQ would compare two pointers.
TEST(ShownRun, EachCommandHasItsMenuText) {
    EXPECT_STREQ(ReportCommandText(ReportCommand::Fix), "修正照片…");
    EXPECT_STREQ(ReportCommandText(ReportCommand::OpenFolder), "打开所在文件夹");
    EXPECT_STREQ(ReportCommandText(ReportCommand::CopyPath), "复制路径");
    EXPECT_STREQ(ReportCommandText(ReportCommand::SaveReport), "保存报告…");
}

}  // namespace
}  // namespace qolt
