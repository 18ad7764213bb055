#include "packer/PackStep.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

#include "PackerFixtures.h"
#include "check/MemoryReportView.h"
#include "check/WriteReport.h"
#include "packer/ArchivePassword.h"
#include "packer/FinishRun.h"
#include "packer/PackReasons.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::LogLine;
using test::ReadFile;
using test::RunLogCapture;
using test::ScopedEnv;
using test::StandIn;
using test::ToolBench;
using test::WriteFile;

const std::string Password = "k3v9q2m7x1p8r4t6w0z5ab";

CheckSession Counts(int32_t fail, int32_t warn, int32_t pass) {
    CheckSession session;
    session.FailCount = fail;
    session.WarnCount = warn;
    session.PassCount = pass;
    return session;
}

// A stand-in rar that notes whether an archive was already there, then writes one.
StandIn WritingRar() {
    return {0, "", "[ -e \"$6\" ] && echo existed > \"$6.seen\"; printf NEW > \"$6\""};
}

void WritePasswordFile(const std::string& path, const std::string& bytes, fs::perms mode) {
    WriteFile(path, bytes);
    fs::permissions(path, mode);
}

// Names in dir that the pack step could have left: its aside copies of an earlier archive.
std::vector<std::string> AsideCopies(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".uif-earlier-", 0) == 0) names.push_back(name);
    }
    return names;
}

class PackStepTest : public ::testing::Test {
  protected:
    PackStepTest() : Log(Bench.Root() + "run.log") {
        fs::create_directories(Folder);
        WriteFile(Folder + "a.jpg", std::string(1000, 'a'));
        Bench.Install("rar", WritingRar());
        Bench.Install("unrar", {});
    }
    PackStepResult Pack(const CheckSession& session = Counts(0, 0, 1)) {
        PackStepRequest request;
        request.Folder = Folder;
        request.ProgramDir = Bench.ProgramDir();
        return RunPackStep(session, request);
    }

    ToolBench Bench;
    RunLogCapture Log;
    ScopedEnv Env{ArchivePasswordVariable, Password};
    ScopedEnv NoOptIn{PasswordOnCommandLineVariable, std::nullopt};
    std::string Folder = Bench.Root() + "批次01/";
    std::string Archive = Bench.Root() + "批次01.uif";
};

struct GuardCase {
    int32_t Fail, Warn, Pass;
    PackResult Expected;
};

TEST_F(PackStepTest, GuardTable) {
    const std::vector<GuardCase> cases = {
        {0, 0, 0, PackResult::NotAttempted}, {1, 0, 0, PackResult::NotAttempted},
        {1, 0, 5, PackResult::NotAttempted}, {1, 2, 0, PackResult::NotAttempted},
        {0, 1, 0, PackResult::Succeeded},    {0, 0, 1, PackResult::Succeeded},
        {0, 3, 4, PackResult::Succeeded},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Fail) + " " + std::to_string(c.Warn) + " " +
                     std::to_string(c.Pass));
        WriteFile(Archive, "OLD");
        fs::remove(Archive + ".seen");
        fs::remove(Bench.Root() + "rar.calls");

        const PackStepResult result = Pack(Counts(c.Fail, c.Warn, c.Pass));
        EXPECT_EQ(result.Outcome.Result, c.Expected);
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
            EXPECT_FALSE(fs::exists(Archive + ".seen"));
            EXPECT_EQ(AsideCopies(Bench.Root()), std::vector<std::string>{});
        }
    }
    EXPECT_EQ(Log.Lines(), "");
}

TEST_F(PackStepTest, DirectoryAtTheArchivePathIsLeftAlone) {
    fs::create_directories(Archive);
    WriteFile(Archive + "/keep.txt", "keep");
    for (const int exitCode : {0, 9}) {
        Bench.Install("rar", {exitCode, "", ""});
        const PackStepResult result = Pack();
        EXPECT_EQ(result.Outcome.Result,
                  exitCode == 0 ? PackResult::Succeeded : PackResult::Failed);
        EXPECT_TRUE(fs::is_directory(Archive));
        EXPECT_EQ(ReadFile(Archive + "/keep.txt"), "keep");
        EXPECT_EQ(AsideCopies(Bench.Root()), std::vector<std::string>{});
    }
}

struct FailureCase {
    std::string Name;
    std::optional<StandIn> Rar, UnRar;
    std::string RarOutput;  // what the failing tool printed
    bool RarFails;
    int ExitCode;
    bool NewArchiveStays;  // when there was no earlier archive
    std::string Reason;    // {tools}: the tools directory; {root}: the archive's folder
};

std::string Expand(std::string text, const ToolBench& bench) {
    for (const auto& [name, value] :
         {std::pair<std::string, std::string>{"{tools}", bench.ToolDir()},
          {"{root}", bench.Root()}}) {
        const size_t at = text.find(name);
        if (at != std::string::npos) text.replace(at, name.size(), value);
    }
    return text;
}

TEST(PackStepFailures, EachFailedToolRunIsOneLineAReasonAndKeepsTheEarlierArchive) {
    const std::string createArchive = "printf RAR > \"$6\"";
    const std::vector<FailureCase> cases = {
        {"rar missing", std::nullopt, StandIn{}, "", true, 65536, false,
         "找不到压包程序：{tools}rar"},
        {"rar fails", StandIn{9, "cannot create\n", "printf PART > \"$6\""}, StandIn{},
         "cannot create\n", true, 9, true, "压包程序出错（退出码 9），详情见运行日志。"},
        {"rar finds the disk full", StandIn{5, "Write error in x: No space left on device\n", ""},
         StandIn{}, "Write error in x: No space left on device\n", true, 5, false,
         "磁盘空间不足：{root} 所在的磁盘放不下压包文件，请腾出空间后重新压包。"},
        {"rar killed", StandIn{0, "", "kill -KILL $$"}, StandIn{}, "", true, 137, false,
         "压包程序意外终止（退出码 137），没有生成压包文件。"},
        {"unrar missing", StandIn{0, "done\n", createArchive}, std::nullopt, "", false, 65536, true,
         "找不到测试程序：{tools}unrar"},
        {"unrar fails", StandIn{0, "done\n", createArchive}, StandIn{3, "bad CRC\n", ""},
         "bad CRC\n", false, 3, true,
         "压包文件测试未通过：测试程序发现压包文件有损坏或无法打开（退出码 3），详情见运行日志。"},
    };
    for (const FailureCase& c : cases) {
        for (const bool earlier : {false, true}) {
            SCOPED_TRACE(c.Name + (earlier ? ", with an earlier archive" : ""));
            ToolBench bench;
            RunLogCapture log(bench.Root() + "run.log");
            ScopedEnv env(ArchivePasswordVariable, Password);
            const std::string folder = bench.Root() + "照片/";
            const std::string archive = bench.Root() + "照片.uif";
            fs::create_directories(folder);
            if (earlier) WriteFile(archive, "OLD");
            if (c.Rar) bench.Install("rar", *c.Rar);
            if (c.UnRar) bench.Install("unrar", *c.UnRar);

            PackStepRequest request;
            request.Folder = folder;
            request.ProgramDir = bench.ProgramDir();
            const PackStepResult result = RunPackStep(Counts(0, 0, 1), request);
            const PackOutcome& outcome = result.Outcome;
            EXPECT_EQ(outcome.Result, PackResult::Failed);
            EXPECT_EQ(outcome.ArchivePath, archive);
            EXPECT_EQ(outcome.Reason, Expand(c.Reason, bench));
            const std::string mask(15, '*');
            const std::string line = c.RarFails
                                         ? "TQoltCompress.Rar Command:[\"" + bench.ToolDir() +
                                               "rar\" a  -m3  -hp" + mask + " -rr5p  -ep  \"" +
                                               archive + "\"  \"" + folder + "\"]"
                                         : "TQoltCompress.UnRar Command:[\"" + bench.ToolDir() +
                                               "unrar\" t  -hp" + mask + " \"" + archive + "\" ]";
            EXPECT_EQ(log.Lines(), LogLine(line + ", ExitCode:[" + std::to_string(c.ExitCode) +
                                           "], RarMsg:[" + c.RarOutput + "]"));
            if (earlier) {
                EXPECT_EQ(ReadFile(archive), "OLD");
                EXPECT_EQ(result.Notices,
                          std::vector<std::string>{EarlierArchiveKeptNotice(archive)});
            } else {
                EXPECT_EQ(fs::exists(archive), c.NewArchiveStays);
                EXPECT_EQ(result.Notices, std::vector<std::string>{});
            }
            EXPECT_EQ(AsideCopies(bench.Root()), std::vector<std::string>{});
            if (c.RarFails) {
                EXPECT_EQ(bench.Calls("unrar"), std::nullopt);
            }
        }
    }
}

TEST_F(PackStepTest, AGoodPackReplacesTheEarlierArchive) {
    WriteFile(Archive, "OLD");
    Bench.Install("rar", {9, "", ""});
    EXPECT_EQ(Pack().Outcome.Result, PackResult::Failed);
    EXPECT_EQ(ReadFile(Archive), "OLD");
    Bench.Install("rar", WritingRar());
    const PackStepResult result = Pack();
    EXPECT_EQ(result.Outcome.Result, PackResult::Succeeded);
    EXPECT_EQ(result.Notices, std::vector<std::string>{});
    EXPECT_EQ(ReadFile(Archive), "NEW");
    EXPECT_EQ(AsideCopies(Bench.Root()), std::vector<std::string>{});
}

TEST_F(PackStepTest, AnEarlierArchiveThatCannotBeMovedStopsThePackUntouched) {
    if (geteuid() == 0) GTEST_SKIP() << "root may rename in a folder without write permission";
    WriteFile(Archive, "OLD");
    fs::permissions(Bench.Root(), fs::perms::owner_read | fs::perms::owner_exec);
    const PackStepResult result = Pack();
    fs::permissions(Bench.Root(), fs::perms::owner_all);
    EXPECT_EQ(result.Outcome.Result, PackResult::Failed);
    EXPECT_EQ(result.Outcome.Reason, CannotWriteReason(Bench.Root(), EACCES));
    EXPECT_EQ(ReadFile(Archive), "OLD");
    EXPECT_EQ(Bench.Calls("rar"), std::nullopt);
}

TEST_F(PackStepTest, FilesystemRootIsNotPacked) {
    for (const std::string root : {"/", "", "//"}) {
        SCOPED_TRACE(root);
        const PackOutcome outcome = RunPackStep(Counts(0, 0, 3), root, Bench.ProgramDir());
        EXPECT_EQ(outcome.Result, PackResult::Failed);
        EXPECT_EQ(outcome.ArchivePath, "");
        EXPECT_EQ(outcome.Reason, "不能对根目录压包，请选择一个照片文件夹。");
    }
    EXPECT_EQ(Bench.Calls("rar"), std::nullopt);
}

TEST_F(PackStepTest, FolderWithoutFinalDelimiter) {
    const PackOutcome outcome =
        RunPackStep(Counts(0, 0, 1), Folder.substr(0, Folder.size() - 1), Bench.ProgramDir());
    EXPECT_EQ(outcome.Result, PackResult::Succeeded);
    EXPECT_EQ(outcome.ArchivePath, Archive);
    EXPECT_EQ(Bench.Calls("rar")->back(), Folder);
}

TEST_F(PackStepTest, MissingPasswordRunsNoToolAndSaysWhy) {
    const std::vector<std::optional<std::string>> fileContents = {std::nullopt, "", "\r\n"};
    for (const auto& file : fileContents) {
        SCOPED_TRACE(file.value_or("(no file)"));
        ScopedEnv env(ArchivePasswordVariable, std::nullopt);
        fs::remove(Bench.ProgramDir() + ArchivePasswordFileName);
        if (file)
            WritePasswordFile(Bench.ProgramDir() + ArchivePasswordFileName, *file,
                              fs::perms::owner_read | fs::perms::owner_write);
        WriteFile(Archive, "OLD");

        const PackOutcome outcome = Pack().Outcome;
        EXPECT_EQ(outcome.Result, PackResult::Failed);
        EXPECT_EQ(outcome.Reason,
                  "未设置压包密码：请管理员设置环境变量 QOLT_ARCHIVE_PASSWORD，"
                  "或在程序目录的 archive-password 文件中写入密码。");
        EXPECT_EQ(ReadFile(Archive), "OLD");
    }
    EXPECT_EQ(Bench.Calls("rar"), std::nullopt);
    const std::string line = LogLine("ArchivePassword missing: set QOLT_ARCHIVE_PASSWORD or " +
                                     Bench.ProgramDir() + "archive-password");
    EXPECT_EQ(Log.Lines(), line + line + line);
}

TEST_F(PackStepTest, PasswordFromTheFileBesideTheProgramReachesTheToolsOnStandardInput) {
    ScopedEnv env(ArchivePasswordVariable, std::nullopt);
    WritePasswordFile(Bench.ProgramDir() + ArchivePasswordFileName, Password + "\n",
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const PackStepResult result = Pack();
    EXPECT_EQ(result.Outcome.Result, PackResult::Succeeded);
    EXPECT_EQ(result.Notices, std::vector<std::string>{});
    EXPECT_EQ(Bench.Calls("rar")->at(2), "-hp");
    EXPECT_EQ(Bench.Input("rar"), Password + "\n");
    EXPECT_EQ(Bench.Calls("unrar")->at(1), "-hp");
    EXPECT_EQ(Bench.Input("unrar"), Password + "\n");
    EXPECT_EQ(Log.Lines(), "");
}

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
        fs::remove(Bench.Root() + "rar.calls");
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
    EXPECT_EQ(Log.Lines().find("1234567"), std::string::npos);
}

struct FileModeCase {
    fs::perms Mode;
    bool FromVariable;
    bool Notice;
};

TEST_F(PackStepTest, PasswordFileOpenToOtherUsersEarnsANotice) {
    using P = fs::perms;
    const P owner = P::owner_read | P::owner_write;
    const std::vector<FileModeCase> cases = {
        {owner, false, false},
        {owner | P::group_read, false, false},
        {owner | P::group_read | P::group_write, false, false},
        {owner | P::others_read, false, true},
        {owner | P::others_write, false, true},
        {owner | P::group_read | P::others_read, true, true},  // unused, but lying open
        {owner, true, false},
    };
    const std::string file = Bench.ProgramDir() + ArchivePasswordFileName;
    for (const FileModeCase& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.Mode)) + (c.FromVariable ? " var" : ""));
        ScopedEnv env(ArchivePasswordVariable,
                      c.FromVariable ? std::optional<std::string>(Password) : std::nullopt);
        WritePasswordFile(file, Password + "\n", c.Mode);
        const std::string before = Log.Lines();
        const PackStepResult result = Pack();
        EXPECT_EQ(result.Outcome.Result, PackResult::Succeeded);
        EXPECT_EQ(result.Notices,
                  c.Notice ? std::vector<std::string>{PasswordFileOpenToOthersNotice(file)}
                           : std::vector<std::string>{});
        EXPECT_EQ(Log.Lines(), before + (c.Notice ? LogLine("ArchivePassword file " + file +
                                                                " can be read or written by others",
                                                            "WAN")
                                                  : ""));
        for (const std::string& notice : result.Notices)
            EXPECT_EQ(notice.find(Password), std::string::npos);
    }
}

struct OptInCase {
    std::string Name;
    std::optional<std::string> Variable;
    bool File;
    bool OnCommandLine;
};

TEST_F(PackStepTest, TheOldArgumentFormOnlyByExplicitChoice) {
    const std::vector<OptInCase> cases = {
        {"default", std::nullopt, false, false},    {"variable", "1", false, true},
        {"setting file", std::nullopt, true, true}, {"variable 0", "0", false, false},
        {"variable yes", "yes", false, false},
    };
    const std::string file = Bench.ProgramDir() + PasswordOnCommandLineFileName;
    for (const OptInCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ScopedEnv optIn(PasswordOnCommandLineVariable, c.Variable);
        fs::remove(file);
        if (c.File) WriteFile(file, "");
        const PackStepResult result = Pack();
        EXPECT_EQ(result.Outcome.Result, PackResult::Succeeded);
        EXPECT_EQ(Bench.Calls("rar")->at(2), c.OnCommandLine ? "-hp" + Password : "-hp");
        EXPECT_EQ(Bench.Calls("unrar")->at(1), c.OnCommandLine ? "-hp" + Password : "-hp");
        EXPECT_EQ(Bench.Input("rar"), c.OnCommandLine ? "" : Password + "\n");
        EXPECT_EQ(result.Notices, c.OnCommandLine
                                      ? std::vector<std::string>{PasswordOnCommandLineNotice()}
                                      : std::vector<std::string>{});
    }
    EXPECT_EQ(Log.Lines().find(Password), std::string::npos);
}

// A stand-in that waits until the test has looked at every process below it.
StandIn WaitingTool(const std::string& root, const std::string& tool, const std::string& then) {
    return {0, "",
            "touch '" + root + tool + ".started'; while [ ! -e '" + root + tool +
                ".go' ]; do sleep 0.01; done; " + then};
}

TEST_F(PackStepTest, ThePasswordIsInNoCommandLineWhileTheToolsRun) {
    Bench.Install("rar", WaitingTool(Bench.Root(), "rar", "printf NEW > \"$6\""));
    Bench.Install("unrar", WaitingTool(Bench.Root(), "unrar", ""));
    std::vector<std::string> seen;
    std::thread watcher([&] {
        for (const std::string tool : {"rar", "unrar"}) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!fs::exists(Bench.Root() + tool + ".started") &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            for (const test::Descendant& process : test::LiveDescendants()) {
                EXPECT_EQ(process.CommandLine.find(Password), std::string::npos)
                    << process.CommandLine;
                // Nor in its environment, where the variable could have followed it.
                EXPECT_EQ(process.Environment.find(Password), std::string::npos);
                if (process.CommandLine.find(Bench.ToolDir() + tool + '\0') != std::string::npos)
                    seen.push_back(process.CommandLine);
            }
            WriteFile(Bench.Root() + tool + ".go", "");
        }
    });
    const PackStepResult result = Pack();
    watcher.join();
    EXPECT_EQ(result.Outcome.Result, PackResult::Succeeded);
    // The tools were seen running, each with a bare -hp.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0].find(std::string("\0-hp\0", 5)), std::string::npos);
    EXPECT_NE(seen[1].find(std::string("\0-hp\0", 5)), std::string::npos);
    EXPECT_EQ(Bench.Input("rar"), Password + "\n");
}

TEST(TestTimeoutFor, TenMinutesAndOneMorePerStartedGigabyte) {
    using std::chrono::minutes;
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

struct ChangeCase {
    std::string Name;
    std::string Change;  // sh commands with the folder as $7 (ending in "/")
    bool FolderGone;
};

TEST_F(PackStepTest, AFolderThatChangedAfterItsCheckFailsThePackAndLosesTheNewArchive) {
    WriteFile(Folder + "b.jpg", std::string(2000, 'b'));
    const std::vector<ChangeCase> cases = {
        {"a file added", "printf x > \"$7c.jpg\"", false},
        {"a photo grows", "printf x >> \"$7a.jpg\"", false},
        {"a photo rewritten in place", "touch -d '2001-02-03 04:05:06' \"$7a.jpg\"", false},
        {"a photo replaced by another file",
         "cp -p \"$7a.jpg\" \"$7t\" && mv -f \"$7t\" \"$7a.jpg\"", false},
        {"a photo removed", "rm \"$7b.jpg\"", false},
        {"a link put in place of a photo",
         "mv \"$7b.jpg\" \"$7../b.kept\" && ln -s /etc/passwd \"$7b.jpg\"", false},
        {"the folder swapped for a link to a copy",
         "cp -pr \"${7%/}\" \"${7%/}.copy\" && mv \"${7%/}\" \"${7%/}.real\" && "
         "ln -s \"${7%/}.copy\" \"${7%/}\"",
         false},
        {"the folder gone", "mv \"${7%/}\" \"${7%/}.gone\"", true},
    };
    const fs::path parent = fs::path(Folder).parent_path().parent_path();
    for (const ChangeCase& c : cases) {
        for (const bool earlier : {false, true}) {
            SCOPED_TRACE(c.Name + (earlier ? ", with an earlier archive" : ""));
            // Each case starts from the folder as it was checked.
            for (const char* leftover :
                 {"批次01", "批次01.copy", "批次01.real", "批次01.gone", "b.kept"})
                fs::remove_all(parent / leftover);
            fs::create_directories(Folder);
            WriteFile(Folder + "a.jpg", std::string(1000, 'a'));
            WriteFile(Folder + "b.jpg", std::string(2000, 'b'));
            const auto checked = SnapshotFolder(Folder);
            ASSERT_TRUE(checked);
            fs::remove(Archive);
            if (earlier) WriteFile(Archive, "OLD");
            Bench.Install("rar", {0, "", "printf NEW > \"$6\"; " + c.Change});

            PackStepRequest request;
            request.Folder = Folder;
            request.ProgramDir = Bench.ProgramDir();
            request.Checked = &*checked;
            const PackStepResult result = RunPackStep(Counts(0, 0, 2), request);
            EXPECT_EQ(result.Outcome.Result, PackResult::Failed);
            EXPECT_EQ(result.Outcome.Reason,
                      c.FolderGone ? FolderMissingReason(Folder) : FolderChangedReason());
            if (earlier)
                EXPECT_EQ(ReadFile(Archive), "OLD");
            else
                EXPECT_FALSE(fs::exists(fs::symlink_status(Archive)));
            EXPECT_EQ(AsideCopies(Bench.Root()), std::vector<std::string>{});
        }
    }
    const std::string lines = Log.Lines();
    EXPECT_NE(lines.find(LogLine("Folder " + Folder + " changed after its check; archive " +
                                 Archive + " removed")),
              std::string::npos)
        << lines;
}

TEST_F(PackStepTest, AnUnchangedFolderPassesItsConfirmation) {
    const auto checked = SnapshotFolder(Folder);
    ASSERT_TRUE(checked);
    PackStepRequest request;
    request.Folder = Folder;
    request.ProgramDir = Bench.ProgramDir();
    request.Checked = &*checked;
    // Reading the photos, as the archiver does, changes nothing the check saw.
    Bench.Install("rar", {0, "", "cat \"$7a.jpg\" > /dev/null; printf NEW > \"$6\""});
    const PackStepResult result = RunPackStep(Counts(0, 0, 1), request);
    EXPECT_EQ(result.Outcome.Result, PackResult::Succeeded);
    EXPECT_EQ(ReadFile(Archive), "NEW");
}

TEST_F(PackStepTest, ProgressFollowsTheToolsByBytes) {
    WriteFile(Folder + "b.jpg", std::string(3000, 'b'));  // 4000 bytes of photos
    // The archiver goes on only once its first percentage has been seen.
    const std::string go = Bench.Root() + "go";
    Bench.Install("rar", {0, "\b\b\b\b 25%",
                          "while [ ! -e '" + go +
                              "' ]; do sleep 0.01; done; printf '\\b\\b\\b\\b100%%'; "
                              "printf NEW > \"$6\""});
    Bench.Install("unrar", {0, "\b\b\b\b 50%", ""});
    std::vector<RunProgress> reports;
    PackStepRequest request;
    request.Folder = Folder;
    request.ProgramDir = Bench.ProgramDir();
    request.Control.Progress = [&](const RunProgress& p) {
        reports.push_back(p);
        if (p.BytesDone > 0 && !fs::exists(go)) WriteFile(go, "");
    };
    const PackStepResult result = RunPackStep(Counts(0, 0, 1), request);
    ASSERT_EQ(result.Outcome.Result, PackResult::Succeeded);

    auto text = [](const RunProgress& p) {
        return std::string(p.Phase == RunPhase::Packing ? "pack " : "test ") +
               std::to_string(p.BytesDone) + "/" + std::to_string(p.BytesTotal);
    };
    std::vector<std::string> seen;
    for (const RunProgress& p : reports) {
        EXPECT_EQ(p.FilesDone, 0u);
        EXPECT_EQ(p.FilesTotal, 0u);
        seen.push_back(text(p));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"pack 0/0", "pack 1000/4000", "pack 4000/4000",
                                              "test 0/0", "test 2000/4000", "test 4000/4000"}));
}

struct CancelCase {
    std::string Name;
    RunPhase Phase;  // the cancel comes once this phase has shown progress
    bool ArchiveMade;
};

TEST_F(PackStepTest, CancelWhileAToolRunsLeavesNoChildAndTheEarlierArchive) {
    alarm(120);
    const std::string forever = "while :; do sleep 0.05; done";
    const std::vector<CancelCase> cases = {
        {"while packing", RunPhase::Packing, false},
        {"while testing", RunPhase::Testing, true},
    };
    for (const CancelCase& c : cases) {
        for (const bool earlier : {false, true}) {
            SCOPED_TRACE(c.Name + (earlier ? ", with an earlier archive" : ""));
            test::Subreaper subreaper;
            fs::remove(Archive);
            if (earlier) WriteFile(Archive, "OLD");
            if (c.Phase == RunPhase::Packing) {
                Bench.Install("rar", {0, "\b\b\b\b 10%", forever});
                Bench.Install("unrar", {});
            } else {
                Bench.Install("rar", WritingRar());
                Bench.Install("unrar", {0, "\b\b\b\b 10%", forever});
            }
            CancelFlag cancel;
            PackStepRequest request;
            request.Folder = Folder;
            request.ProgramDir = Bench.ProgramDir();
            request.Control.Cancel = &cancel;
            request.Control.Progress = [&](const RunProgress& p) {
                if (p.Phase == c.Phase && p.BytesDone > 0) cancel.Request();
            };
            const PackStepResult result = RunPackStep(Counts(0, 0, 1), request);
            EXPECT_TRUE(result.Cancelled);
            EXPECT_EQ(result.Outcome.Result, PackResult::Failed);
            EXPECT_EQ(result.Outcome.Reason, CancelledReason(c.ArchiveMade));
            EXPECT_EQ(test::LiveDescendants().size(), 0u);
            if (earlier)
                EXPECT_EQ(ReadFile(Archive), "OLD");
            else
                EXPECT_FALSE(fs::exists(Archive));
            EXPECT_EQ(AsideCopies(Bench.Root()), std::vector<std::string>{});
            if (c.Phase == RunPhase::Packing) {
                EXPECT_EQ(Bench.Calls("unrar"), std::nullopt);
            }
            fs::remove(Bench.Root() + "unrar.calls");
        }
    }
    alarm(0);
}

TEST_F(PackStepTest, CancelBeforeThePackRunsNothing) {
    WriteFile(Archive, "OLD");
    CancelFlag cancel;
    cancel.Request();
    PackStepRequest request;
    request.Folder = Folder;
    request.ProgramDir = Bench.ProgramDir();
    request.Control.Cancel = &cancel;
    const PackStepResult result = RunPackStep(Counts(0, 0, 1), request);
    EXPECT_TRUE(result.Cancelled);
    EXPECT_EQ(result.Outcome.Reason, CancelledReason(false));
    EXPECT_EQ(Bench.Calls("rar"), std::nullopt);
    EXPECT_EQ(ReadFile(Archive), "OLD");
}

TEST_F(PackStepTest, OddPasswordIsUsedWithAWarning) {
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
    const PackOutcome outcome = FinishRun(session, Folder, view, Bench.ProgramDir());
    EXPECT_EQ(outcome.Result, PackResult::Succeeded);
    const std::string tally =
        "未通过检查文件数 ( 0 )     警告文件数 ( 0 )     通过检查文件数 ( 1 )     ";
    EXPECT_EQ(view.Text(),
              "\r\n\r\n检查结果:\r\n" + tally + "\r\n" + std::string(ReportSeparator) +
                  "\r\n压包结果:\r\n压包成功！\r\n照片检查通过，对照片文件夹压包任务完成。"
                  "\r\n生成的文件路径:  " +
                  Archive + "\r\n");
    EXPECT_EQ(ReadFile(Archive), "NEW");
}

TEST_F(PackStepTest, FinishRunReportsARefusal) {
    ScopedEnv env(ArchivePasswordVariable, std::nullopt);
    MemoryReportView view;
    const PackOutcome outcome = FinishRun(Counts(0, 0, 1), Folder, view, Bench.ProgramDir());
    EXPECT_EQ(outcome.Result, PackResult::Failed);
    EXPECT_NE(outcome.Reason, "");
    const std::string text = view.Text();
    EXPECT_EQ(text.substr(text.size() - std::string("压包结果:\r\n压包失败！\r\n").size()),
              "压包结果:\r\n压包失败！\r\n");
}

}  // namespace
}  // namespace qolt
