// The pack step's cases that hold on every platform; PackStepPosixTest.cpp has the rest.
#include "packer/PackStep.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "PackStepFixture.h"
#include "packer/FinishRun.h"
#include "run-model/MemoryReportView.h"
#include "run-model/WriteReport.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::AsideCopies;
using test::Counts;
using test::Exists;
using test::FailureCase;
using test::LogLine;
using test::PackStepTest;
using test::Password;
using test::ReadFile;
using test::ScopedEnv;
using test::StandIn;
using test::Utf8Path;
using test::WriteFile;
using test::WritingRar;

struct GuardCase {
    int32_t Fail, Warn, Pass;
    PackResult Expected;
};

TEST_F(PackStepTest, GuardTable) {
    // A single failed photo stops the pack, even beside five that passed, as in {1, 0, 5}.
    // Warnings don't stop it: {0, 1, 0} packs on one warning alone. With nothing checked at all
    // there is nothing to pack.
    const std::vector<GuardCase> cases = {
        {0, 0, 0, PackResult::NotAttempted}, {1, 0, 0, PackResult::NotAttempted},
        {1, 0, 5, PackResult::NotAttempted}, {1, 2, 0, PackResult::NotAttempted},
        {0, 1, 0, PackResult::Succeeded},    {0, 0, 1, PackResult::Succeeded},
        {0, 3, 4, PackResult::Succeeded},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Fail) + " " + std::to_string(c.Warn) + " " +
                     std::to_string(c.Pass));
        // Written anew for each case, because a case that succeeded leaves NEW at this path.
        WriteFile(Archive, "OLD");
        fs::remove(Utf8Path(Archive + ".seen"));
        fs::remove(Utf8Path(Bench.Root() + "rar.calls"));

        const PackStepResult result = Pack(Counts(c.Fail, c.Warn, c.Pass));
        EXPECT_EQ(result.Outcome.Result, c.Expected);
        // Not attempting the pack is no failure, so it comes without a reason, just as success
        // does.
        EXPECT_EQ(result.Outcome.Reason, "");
        EXPECT_EQ(result.Notices, std::vector<std::string>{});
        if (c.Expected == PackResult::NotAttempted) {
            EXPECT_EQ(result.Outcome.ArchivePath, "");
            EXPECT_EQ(ReadFile(Archive), "OLD");
            EXPECT_EQ(Bench.Calls("rar"), std::nullopt);
        } else {
            EXPECT_EQ(result.Outcome.ArchivePath, Archive);
            EXPECT_EQ(ReadFile(Archive), "NEW");
            // The old archive was out of the way before the archiver ran, and is gone now.
            EXPECT_FALSE(Exists(Archive + ".seen"));
            EXPECT_EQ(AsideCopies(Bench.Root()), std::vector<std::string>{});
        }
    }
    // Neither a pack held back by the guard nor a successful one writes to the run log.
    EXPECT_EQ(Log.Lines(), "");
}

TEST_F(PackStepTest, DirectoryAtTheArchivePathIsLeftAlone) {
    fs::create_directories(Utf8Path(Archive));
    WriteFile(Archive + PathDelim + "keep.txt", "keep");
    // The outcome follows rar's exit code in both runs. The directory is not taken for an earlier
    // archive: it is neither moved aside nor removed, whether the pack succeeds or fails.
    for (const int exitCode : {0, 9}) {
        Bench.Install("rar", {exitCode, "", ""});
        const PackStepResult result = Pack();
        EXPECT_EQ(result.Outcome.Result,
                  exitCode == 0 ? PackResult::Succeeded : PackResult::Failed);
        EXPECT_TRUE(fs::is_directory(Utf8Path(Archive)));
        EXPECT_EQ(ReadFile(Archive + PathDelim + "keep.txt"), "keep");
        EXPECT_EQ(AsideCopies(Bench.Root()), std::vector<std::string>{});
    }
}

TEST(PackStepFailures, EachFailedToolRunIsOneLineAReasonAndKeepsTheEarlierArchive) {
    const StandIn createArchive{.Output = "done\n", .ArchiveBytes = "RAR"};
    // A tool that can't be found is logged with exit code 65536 and an empty message. In the "rar
    // fails" case a partial archive, PART, is left behind and must not stay at the archive's path.
    // Exit code 9 gets the general reason, while exit code 5 with a message about no space left
    // gets the one that tells the user to free some disk space.
    const std::vector<FailureCase> cases = {
        {"rar missing", std::nullopt, StandIn{}, "", true, 65536,
         "找不到压包程序：{tools}rar{exe}"},
        {"rar fails", StandIn{.ExitCode = 9, .Output = "cannot create\n", .ArchiveBytes = "PART"},
         StandIn{}, "cannot create\n", true, 9, "压包程序出错（退出码 9），详情见运行日志。"},
        {"rar finds the disk full", StandIn{5, "Write error in x: No space left on device\n", ""},
         StandIn{}, "Write error in x: No space left on device\n", true, 5,
         "磁盘空间不足：{root} 所在的磁盘放不下压包文件，请腾出空间后重新压包。"},
        {"unrar missing", createArchive, std::nullopt, "", false, 65536,
         "找不到测试程序：{tools}unrar{exe}"},
        {"unrar fails", createArchive, StandIn{3, "bad CRC\n", ""}, "bad CRC\n", false, 3,
         "压包文件测试未通过：测试程序发现压包文件有损坏或无法打开（退出码 3），详情见运行日志。"},
    };
    // Each case makes its own bench inside the call, which is why this test does without the
    // fixture.
    for (const FailureCase& c : cases) test::ExpectAFailedToolRun(c);
}

TEST_F(PackStepTest, AGoodPackReplacesTheEarlierArchive) {
    WriteFile(Archive, "OLD");
    Bench.Install("rar", {9, "", ""});
    // The failed pack has to put the earlier archive back at its own path. The second pack then
    // starts from the same state as the first, and this time replaces it.
    EXPECT_EQ(Pack().Outcome.Result, PackResult::Failed);
    EXPECT_EQ(ReadFile(Archive), "OLD");
    Bench.Install("rar", WritingRar());
    const PackStepResult result = Pack();
    EXPECT_EQ(result.Outcome.Result, PackResult::Succeeded);
    EXPECT_EQ(result.Notices, std::vector<std::string>{});
    EXPECT_EQ(ReadFile(Archive), "NEW");
    EXPECT_EQ(AsideCopies(Bench.Root()), std::vector<std::string>{});
}

TEST_F(PackStepTest, FolderWithoutFinalDelimiter) {
    // Cuts the final delimiter off. The archive's path must come out the same as with it.
    const PackOutcome outcome =
        RunPackStep(Counts(0, 0, 1), Folder.substr(0, Folder.size() - 1), Bench.ProgramDir());
    EXPECT_EQ(outcome.Result, PackResult::Succeeded);
    EXPECT_EQ(outcome.ArchivePath, Archive);
    // The folder is rar's last argument, and it arrives with the delimiter added again.
    EXPECT_EQ(Bench.Calls("rar")->back(), Folder);
}

TEST_F(PackStepTest, MissingPasswordRunsNoToolAndSaysWhy) {
    if (!test::OwnerFilesStayPrivate(Bench.Root() + "probe"))
        GTEST_SKIP() << "a password file only its owner may read cannot be made here (wine keeps "
                        "POSIX mode bits, not the DACL set)";
    // No file, an empty file and a file with just a line end all count as no password, since a
    // line end that closes the file is not part of the password.
    const std::vector<std::optional<std::string>> fileContents = {std::nullopt, "", "\r\n"};
    for (const auto& file : fileContents) {
        SCOPED_TRACE(file.value_or("(no file)"));
        // Hides the fixture's password for this pass of the loop; without it the variable would
        // supply one and the file would not matter.
        ScopedEnv env(ArchivePasswordVariable, std::nullopt);
        fs::remove(Utf8Path(Bench.ProgramDir() + ArchivePasswordFileName));
        if (file)
            test::WriteOwnerFile(Bench.ProgramDir() + ArchivePasswordFileName, *file,
                                 fs::perms::owner_read | fs::perms::owner_write);
        WriteFile(Archive, "OLD");

        const PackOutcome outcome = Pack().Outcome;
        EXPECT_EQ(outcome.Result, PackResult::Failed);
        EXPECT_EQ(outcome.Reason,
                  "未设置压包密码：请管理员设置环境变量 QOLT_ARCHIVE_PASSWORD，"
                  "或在程序目录的 archive-password 文件中写入密码。");
        EXPECT_EQ(ReadFile(Archive), "OLD");
    }
    // Checked once after the loop, so it covers all three packs.
    EXPECT_EQ(Bench.Calls("rar"), std::nullopt);
    const std::string line = LogLine("ArchivePassword missing: set QOLT_ARCHIVE_PASSWORD or " +
                                     Bench.ProgramDir() + "archive-password");
    // One line for each of the three packs, and nothing besides.
    EXPECT_EQ(Log.Lines(), line + line + line);
}

TEST_F(PackStepTest, PasswordFromTheFileBesideTheProgramReachesTheToolsOnStandardInput) {
    if (!test::OwnerFilesStayPrivate(Bench.Root() + "probe"))
        GTEST_SKIP() << "a password file only its owner may read cannot be made here (wine keeps "
                        "POSIX mode bits, not the DACL set)";
    ScopedEnv env(ArchivePasswordVariable, std::nullopt);
    // Group read is granted on purpose: it earns no notice, as the empty list of notices below
    // confirms.
    test::WriteOwnerFile(Bench.ProgramDir() + ArchivePasswordFileName, Password + "\n",
                         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const PackStepResult result = Pack();
    EXPECT_EQ(result.Outcome.Result, PackResult::Succeeded);
    EXPECT_EQ(result.Notices, std::vector<std::string>{});
    // Indexes count from zero without the program's name: rar gets a, -m3, -hp and unrar gets t,
    // -hp, so the switch is at 2 and at 1.
    EXPECT_EQ(Bench.Calls("rar")->at(2), "-hp");
    // The file's own line end is dropped and one is added for the tool. Keeping both would send an
    // empty second line.
    EXPECT_EQ(Bench.Input("rar"), Password + "\n");
    EXPECT_EQ(Bench.Calls("unrar")->at(1), "-hp");
    EXPECT_EQ(Bench.Input("unrar"), Password + "\n");
    EXPECT_EQ(Log.Lines(), "");
}

// Refused cases have a reason and a log line. Odd but accepted ones have no reason, and their line
// is a warning.
struct PasswordRuleCase {
    std::string Password;
    bool Refused;
    std::string Reason;
    std::string Line;  // the run log's line
};

TEST_F(PackStepTest, PasswordsTooShortOrHoldingALineBreakAreRefused) {
    const std::string shortLine =
        LogLine("ArchivePassword is shorter than 8 characters; nothing packed");
    const std::string oddLine =
        LogLine("ArchivePassword is not 22 lower-case letters and digits; used as given", "WAN");
    const std::string breakLine = LogLine("ArchivePassword holds a line break; nothing packed");
    // The limit is inclusive and counts characters, not bytes: seven are refused and eight are
    // used, Chinese or not. A line break is refused because the password goes to the tools as one
    // line of input: a reader of one line would get "abcdefgh" from "abcdefgh\nijk".
    const std::vector<PasswordRuleCase> cases = {
        {"r", true, PasswordTooShortReason(), shortLine},
        {"1234567", true, PasswordTooShortReason(), shortLine},
        {"密码密码密码", true, PasswordTooShortReason(), shortLine},  // 18 bytes, 6 characters
        {"12345678", false, "", oddLine},
        {"密码密码密码密码", false, "", oddLine},
        {"abcdefgh\nijk", true, PasswordWithLineBreakReason(), breakLine},
        {"abcdefghijk\r", true, PasswordWithLineBreakReason(), breakLine},
    };
    for (const PasswordRuleCase& c : cases) {
        SCOPED_TRACE(c.Password);
        ScopedEnv env(ArchivePasswordVariable, c.Password);
        // Removed so that the check for a call to rar speaks of this case and not of an earlier
        // one.
        fs::remove(Utf8Path(Bench.Root() + "rar.calls"));
        const std::string before = Log.Lines();
        const PackStepResult result = Pack();
        EXPECT_EQ(result.Outcome.Result, c.Refused ? PackResult::Failed : PackResult::Succeeded);
        EXPECT_EQ(result.Outcome.Reason, c.Reason);
        EXPECT_EQ(Bench.Calls("rar").has_value(), !c.Refused);
        if (!c.Refused) {
            EXPECT_EQ(Bench.Input("rar"), c.Password + "\n");
        }
        EXPECT_EQ(Log.Lines(), before + c.Line);
    }
    // This text is also the start of "12345678", so the check covers a refused password and an
    // accepted one.
    EXPECT_EQ(Log.Lines().find("1234567"), std::string::npos);
}

struct OptInCase {
    std::string Name;
    std::optional<std::string> Variable;
    bool File;
    bool OnCommandLine;
};

TEST_F(PackStepTest, TheOldArgumentFormOnlyByExplicitChoice) {
    // The variable and the setting file each turn the argument form on by themselves. Of the
    // values tried for the variable, "1" does so, while "0" and "yes" leave the default in place.
    const std::vector<OptInCase> cases = {
        {"default", std::nullopt, false, false},    {"variable", "1", false, true},
        {"setting file", std::nullopt, true, true}, {"variable 0", "0", false, false},
        {"variable yes", "yes", false, false},
    };
    const std::string file = Bench.ProgramDir() + PasswordOnCommandLineFileName;
    for (const OptInCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ScopedEnv optIn(PasswordOnCommandLineVariable, c.Variable);
        fs::remove(Utf8Path(file));
        if (c.File) WriteFile(file, "");
        const PackStepResult result = Pack();
        EXPECT_EQ(result.Outcome.Result, PackResult::Succeeded);
        // In the argument form the password follows -hp directly, within the same argument.
        EXPECT_EQ(Bench.Calls("rar")->at(2), c.OnCommandLine ? "-hp" + Password : "-hp");
        EXPECT_EQ(Bench.Calls("unrar")->at(1), c.OnCommandLine ? "-hp" + Password : "-hp");
        EXPECT_EQ(Bench.Input("rar"), c.OnCommandLine ? "" : Password + "\n");
        // The front ends warn before the run; nothing comes after it.
        EXPECT_EQ(result.Notices, std::vector<std::string>{});
    }
    // Holds for the argument form as well, where the password is part of the command that was run.
    EXPECT_EQ(Log.Lines().find(Password), std::string::npos);
}

TEST(TestTimeoutFor, TenMinutesAndOneMorePerStartedGigabyte) {
    using std::chrono::minutes;
    // The limit is 10 minutes plus the gigabytes of 1,000,000,000 bytes, rounded up. One byte
    // starts the first, giving 11 minutes; 1,000,000,001 bytes start the second, giving 12;
    // 600,000,000,000 bytes are exactly 600, giving 610. The largest value shows that the rounding
    // must not add to the byte count first, as the sum would wrap round to a small number.
    const std::vector<std::pair<uint64_t, minutes>> cases = {
        {0, minutes(10)},
        {1, minutes(11)},
        {999'999'999, minutes(11)},
        {1'000'000'000, minutes(11)},
        {1'000'000'001, minutes(12)},
        {600'000'000'000, minutes(610)},
        {UINT64_MAX, minutes(10 + UINT64_MAX / 1'000'000'000 + 1)},
    };
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(TestTimeoutFor(bytes), expected) << bytes;
}

TEST_F(PackStepTest, AnUnchangedFolderPassesItsConfirmation) {
    auto checked = SnapshotFolder(Folder);
    ASSERT_TRUE(checked);
    // The contents are digested as well, so the confirmation is tried with a snapshot that has
    // gone through this step too.
    DigestContents(Folder, *checked);
    PackStepRequest request;
    request.Folder = Folder;
    request.ProgramDir = Bench.ProgramDir();
    request.Checked = &*checked;
    // Reading the photos, as the archiver does, changes nothing the check saw.
    Bench.Install("rar", {.Reads = Folder + "a.jpg", .ArchiveBytes = "NEW"});
    // Reading can move a file's access time, so a comparison that included it would fail here.
    const PackStepResult result = RunPackStep(Counts(0, 0, 1), request);
    EXPECT_EQ(result.Outcome.Result, PackResult::Succeeded);
    EXPECT_EQ(ReadFile(Archive), "NEW");
}

TEST_F(PackStepTest, ProgressFollowsTheToolsByBytes) {
    WriteFile(Folder + "b.jpg", std::string(3000, 'b'));  // 4000 bytes of photos
    // The archiver goes on only once its first percentage has been seen.
    const std::string go = Bench.Root() + "go";
    // Percentages come after backspaces, the way a console tool overwrites its last figure, and
    // are turned into bytes of the folder's total: 25% of 4000 is 1000.
    Bench.Install("rar", {.Output = "\b\b\b\b 25%",
                          .WaitFor = go,
                          .OutputAfterWait = "\b\b\b\b100%",
                          .ArchiveBytes = "NEW"});
    // unrar stops at 50%, or 2000 bytes. The final "test 4000/4000" is therefore not read from its
    // output but reported when the test has succeeded.
    Bench.Install("unrar", {0, "\b\b\b\b 50%", ""});
    std::vector<RunProgress> reports;
    PackStepRequest request;
    request.Folder = Folder;
    request.ProgramDir = Bench.ProgramDir();
    request.Control.Progress = [&](const RunProgress& p) {
        reports.push_back(p);
        // The first report has no bytes done, so waiting for more than zero means that the 25% has
        // been read. If rar went on sooner, both percentages could be read together and the first
        // one lost.
        if (p.BytesDone > 0 && !Exists(go)) WriteFile(go, "");
    };
    const PackStepResult result = RunPackStep(Counts(0, 0, 1), request);
    ASSERT_EQ(result.Outcome.Result, PackResult::Succeeded);

    auto text = [](const RunProgress& p) {
        return std::string(p.Phase == RunPhase::Packing ? "pack " : "test ") +
               std::to_string(p.BytesDone) + "/" + std::to_string(p.BytesTotal);
    };
    std::vector<std::string> seen;
    for (const RunProgress& p : reports) {
        // The tools' output gives a share of the bytes and no count of files, so both file fields
        // stay at zero in the two phases.
        EXPECT_EQ(p.FilesDone, 0u);
        EXPECT_EQ(p.FilesTotal, 0u);
        seen.push_back(text(p));
    }
    // Each phase opens with 0/0, before its tool has printed a percentage, and the total appears
    // with the first one.
    EXPECT_EQ(seen, (std::vector<std::string>{"pack 0/0", "pack 1000/4000", "pack 4000/4000",
                                              "test 0/0", "test 2000/4000", "test 4000/4000"}));
}

struct CancelCase {
    std::string Name;
    RunPhase Phase;  // the cancel comes once this phase has shown progress
    // Selects the wording of the reason: whether the archive had already been made when the cancel
    // came.
    bool ArchiveMade;
};

TEST_F(PackStepTest, CancelEndsTheRunningToolAndKeepsTheEarlierArchive) {
    const std::vector<CancelCase> cases = {
        {"while packing", RunPhase::Packing, false},
        {"while testing", RunPhase::Testing, true},
    };
    for (const CancelCase& c : cases) {
        for (const bool earlier : {false, true}) {
            SCOPED_TRACE(c.Name + (earlier ? ", with an earlier archive" : ""));
            const test::ProcessWatch watch;
            fs::remove(Utf8Path(Archive));
            // Removed so that the last check of a packing case can't find a call from another run.
            fs::remove(Utf8Path(Bench.Root() + "unrar.calls"));
            if (earlier) WriteFile(Archive, "OLD");
            // Prints 10% and then runs until it is killed, so the cancel is the one thing that can
            // end it. The 10% also sets off the cancel: of the folder's 1000 bytes it is 100,
            // which is more than zero.
            const StandIn forever{.Output = "\b\b\b\b 10%", .RunUntilKilled = true};
            const std::string running = c.Phase == RunPhase::Packing ? "rar" : "unrar";
            // To be cancelled while testing, the pack first needs a rar that succeeds and leaves
            // an archive for unrar to hang on.
            Bench.Install("rar", c.Phase == RunPhase::Packing ? forever : WritingRar());
            Bench.Install("unrar", c.Phase == RunPhase::Packing ? StandIn{} : forever);
            // The request holds a pointer to the flag, so the flag must outlive the run. It is
            // made anew each time because a requested cancel would stop the next pack before it
            // began.
            CancelFlag cancel;
            PackStepRequest request;
            request.Folder = Folder;
            request.ProgramDir = Bench.ProgramDir();
            request.Control.Cancel = &cancel;
            request.Control.Progress = [&](const RunProgress& p) {
                // Runs inside the pack step's own progress call. Bytes done above zero show that
                // the tool is already running, so this cancel does not come before its start.
                if (p.Phase == c.Phase && p.BytesDone > 0) cancel.Request();
            };
            const PackStepResult result = RunPackStep(Counts(0, 0, 1), request);
            EXPECT_TRUE(result.Cancelled);
            // A cancelled pack also counts as failed; the Cancelled field is what tells the two
            // apart.
            EXPECT_EQ(result.Outcome.Result, PackResult::Failed);
            EXPECT_EQ(result.Outcome.Reason, CancelledReason(c.ArchiveMade));
            // Proves that the tool did start. Without this, finding it not running would say
            // nothing.
            ASSERT_TRUE(Exists(Bench.Root() + running + ".pid"));
            EXPECT_FALSE(Bench.StillRunning(running));
            // Looks beyond the tool itself: no process below it may be left running either.
            EXPECT_EQ(watch.LiveBelow(), std::vector<std::string>{});
            if (earlier)
                EXPECT_EQ(ReadFile(Archive), "OLD");
            else
                EXPECT_FALSE(Exists(Archive));
            EXPECT_EQ(AsideCopies(Bench.Root()), std::vector<std::string>{});
            if (c.Phase == RunPhase::Packing) {
                EXPECT_EQ(Bench.Calls("unrar"), std::nullopt);
            }
        }
    }
}

struct EscapeCase {
    std::string Name;
    bool WhileTesting;  // false: as the archiver starts
    // Thrown from within the progress callback, so the error starts inside RunPackStep and has to
    // pass through its cleanup.
    std::function<void()> Raise;
    std::string Escaped;
};

// What kind of error came out of the pack step, if one did.
std::string EscapedFrom(const std::function<void()>& run) {
    // An empty result means that nothing came out. An exception of another kind isn't caught here
    // and fails the test by itself.
    try {
        run();
    } catch (const std::logic_error& error) {
        return std::string("logic_error: ") + error.what();
    } catch (const std::bad_alloc&) {
        return "bad_alloc";
    }
    return "";
}

TEST_F(PackStepTest, ABugOrMemoryRunningOutIsNoToolFailureAndLeavesNoNewArchive) {
    const std::vector<EscapeCase> cases = {
        {"a broken invariant as the archiver starts", false,
         [] { throw std::logic_error("phase out of order"); }, "logic_error: phase out of order"},
        {"memory running out while the test runs", true, [] { throw std::bad_alloc(); },
         "bad_alloc"},
    };
    for (const EscapeCase& c : cases) {
        for (const bool earlier : {false, true}) {
            SCOPED_TRACE(c.Name + (earlier ? ", with an earlier archive" : ""));
            const test::ProcessWatch watch;
            fs::remove(Utf8Path(Archive));
            fs::remove(Utf8Path(Bench.Root() + "rar.calls"));
            if (earlier) WriteFile(Archive, "OLD");
            Bench.Install("rar", WritingRar());
            // Hangs after its 10%, so in the second case unrar is still running when the exception
            // is thrown.
            Bench.Install("unrar", {.Output = "\b\b\b\b 10%", .RunUntilKilled = true});
            PackStepRequest request;
            request.Folder = Folder;
            request.ProgramDir = Bench.ProgramDir();
            request.Control.Progress = [&](const RunProgress& p) {
                // The first packing report comes before rar is started, so the first case throws
                // with no tool run yet. The second case waits for a percentage from unrar; by then
                // the new archive exists and has to be removed again.
                if (c.WhileTesting ? p.Phase == RunPhase::Testing && p.BytesDone > 0
                                   : p.Phase == RunPhase::Packing)
                    c.Raise();
            };
            EXPECT_EQ(
                EscapedFrom([&] { static_cast<void>(RunPackStep(Counts(0, 0, 1), request)); }),
                c.Escaped);
            // Not a tool's failure: no line names a tool run.
            EXPECT_EQ(Log.Lines(), "");
            if (earlier)
                EXPECT_EQ(ReadFile(Archive), "OLD");
            else
                EXPECT_FALSE(Exists(Archive)) << "an archive that did not pass stands";
            // The earlier archive must be moved back even though the step is left by an exception
            // and returns no result.
            EXPECT_EQ(AsideCopies(Bench.Root()), std::vector<std::string>{});
            // unrar would run on until killed, so an empty list means that the step ended it on
            // the way out.
            EXPECT_EQ(watch.LiveBelow(), std::vector<std::string>{});
            if (!c.WhileTesting) {
                EXPECT_EQ(Bench.Calls("rar"), std::nullopt);
            }
        }
    }
}

TEST_F(PackStepTest, CancelBeforeThePackRunsNothing) {
    WriteFile(Archive, "OLD");
    CancelFlag cancel;
    // Requested before the step starts, so the flag has to be looked at before the first tool is
    // run.
    cancel.Request();
    PackStepRequest request;
    request.Folder = Folder;
    request.ProgramDir = Bench.ProgramDir();
    request.Control.Cancel = &cancel;
    const PackStepResult result = RunPackStep(Counts(0, 0, 1), request);
    EXPECT_TRUE(result.Cancelled);
    // The same reason as for a cancel during packing, as no archive has been made in either case.
    EXPECT_EQ(result.Outcome.Reason, CancelledReason(false));
    EXPECT_EQ(Bench.Calls("rar"), std::nullopt);
    EXPECT_EQ(ReadFile(Archive), "OLD");
}

TEST_F(PackStepTest, OddPasswordIsUsedWithAWarning) {
    // Ten characters are enough for the length rule, but the capitals and the space depart from
    // the expected form. It is passed on unchanged, space included.
    ScopedEnv env(ArchivePasswordVariable, "Short Pass");
    EXPECT_EQ(Pack().Outcome.Result, PackResult::Succeeded);
    EXPECT_EQ(Bench.Input("rar"), "Short Pass\n");
    EXPECT_EQ(Bench.Input("unrar"), "Short Pass\n");
    const std::string lines = Log.Lines();
    EXPECT_EQ(
        lines,
        LogLine("ArchivePassword is not 22 lower-case letters and digits; used as given", "WAN"));
    EXPECT_EQ(lines.find("Short Pass"), std::string::npos);
}

TEST_F(PackStepTest, FinishRunPacksThenReports) {
    MemoryReportView view;
    const CheckSession session = Counts(0, 0, 1);
    // Does both halves of the end of a run: it packs the folder, then writes the tally and the
    // pack's result to the view. The outcome returned is the pack's.
    const PackOutcome outcome = FinishRun(session, Folder, view, Bench.ProgramDir());
    EXPECT_EQ(outcome.Result, PackResult::Succeeded);
    const std::string tally =
        "未通过检查文件数 ( 0 )     警告文件数 ( 0 )     通过检查文件数 ( 1 )     ";
    // The whole text is compared, so the order, the blank lines and the spaces that end the tally
    // are all fixed. The tally's last figure is the one passed photo of the session.
    EXPECT_EQ(view.Text(),
              "\r\n\r\n检查结果:\r\n" + tally + "\r\n" + std::string(ReportSeparator) +
                  "\r\n压包结果:\r\n压包成功！\r\n照片检查通过，对照片文件夹压包任务完成。"
                  "\r\n生成的文件路径:  " +
                  Archive + "\r\n");
    EXPECT_EQ(ReadFile(Archive), "NEW");
}

TEST_F(PackStepTest, FinishRunReportsARefusal) {
    // With the variable cleared and no password file on this bench, the pack is refused before any
    // tool runs.
    ScopedEnv env(ArchivePasswordVariable, std::nullopt);
    MemoryReportView view;
    const PackOutcome outcome = FinishRun(Counts(0, 0, 1), Folder, view, Bench.ProgramDir());
    EXPECT_EQ(outcome.Result, PackResult::Failed);
    EXPECT_NE(outcome.Reason, "");
    const std::string text = view.Text();
    // Compares just the end of the report, cutting off as many bytes as the expected ending has.
    // The report stops after the failure line, so the caller has to take the reason from the
    // outcome.
    EXPECT_EQ(text.substr(text.size() - std::string("压包结果:\r\n压包失败！\r\n").size()),
              "压包结果:\r\n压包失败！\r\n");
}

}  // namespace
}  // namespace qolt
