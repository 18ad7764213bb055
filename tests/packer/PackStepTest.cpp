#include "packer/PackStep.h"

#include <gtest/gtest.h>

#include "PackerFixtures.h"
#include "check/MemoryReportView.h"
#include "check/WriteReport.h"
#include "packer/ArchivePassword.h"
#include "packer/FinishRun.h"

namespace qolt {
namespace {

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

class PackStepTest : public ::testing::Test {
  protected:
    PackStepTest() : Log(Bench.Root() + "run.log") {
        std::filesystem::create_directories(Folder);
        Bench.Install("rar", WritingRar());
        Bench.Install("unrar", {});
    }

    ToolBench Bench;
    RunLogCapture Log;
    ScopedEnv Env{ArchivePasswordVariable, Password};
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
        std::filesystem::remove(Archive + ".seen");
        std::filesystem::remove(Bench.Root() + "rar.calls");

        const PackOutcome outcome =
            RunPackStep(Counts(c.Fail, c.Warn, c.Pass), Folder, Bench.ProgramDir());
        EXPECT_EQ(outcome.Result, c.Expected);
        EXPECT_EQ(outcome.Reason, "");
        if (c.Expected == PackResult::NotAttempted) {
            EXPECT_EQ(outcome.ArchivePath, "");
            EXPECT_EQ(ReadFile(Archive), "OLD");
            EXPECT_EQ(Bench.Calls("rar"), std::nullopt);
        } else {
            EXPECT_EQ(outcome.ArchivePath, Archive);
            EXPECT_EQ(ReadFile(Archive), "NEW");
            // The old archive was gone before the archiver ran.
            EXPECT_FALSE(std::filesystem::exists(Archive + ".seen"));
        }
    }
    EXPECT_EQ(Log.Lines(), "");
}

TEST_F(PackStepTest, DirectoryAtTheArchivePathIsLeftAlone) {
    std::filesystem::create_directories(Archive);
    WriteFile(Archive + "/keep.txt", "keep");
    Bench.Install("rar", {0, "", ""});
    const PackOutcome outcome = RunPackStep(Counts(0, 0, 2), Folder, Bench.ProgramDir());
    EXPECT_EQ(outcome.Result, PackResult::Succeeded);
    EXPECT_TRUE(std::filesystem::is_directory(Archive));
    EXPECT_EQ(ReadFile(Archive + "/keep.txt"), "keep");
}

struct FailureCase {
    std::string Name;
    std::optional<StandIn> Rar, UnRar;
    std::string RarOutput;  // what the failing tool printed
    bool RarFails;
    int ExitCode;
    bool ArchiveStays;
};

TEST(PackStepFailures, EachFailedToolRunIsOneLineAndFailed) {
    const std::string createArchive = "printf RAR > \"$6\"";
    const std::vector<FailureCase> cases = {
        {"rar missing", std::nullopt, StandIn{}, "", true, 65536, false},
        {"rar fails", StandIn{9, "cannot create\n", "printf PART > \"$6\""}, StandIn{},
         "cannot create\n", true, 9, true},
        {"unrar missing", StandIn{0, "done\n", createArchive}, std::nullopt, "", false, 65536,
         true},
        {"unrar fails", StandIn{0, "done\n", createArchive}, StandIn{3, "bad CRC\n", ""},
         "bad CRC\n", false, 3, true},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ToolBench bench;
        RunLogCapture log(bench.Root() + "run.log");
        ScopedEnv env(ArchivePasswordVariable, Password);
        const std::string folder = bench.Root() + "照片/";
        const std::string archive = bench.Root() + "照片.uif";
        std::filesystem::create_directories(folder);
        if (c.Rar) bench.Install("rar", *c.Rar);
        if (c.UnRar) bench.Install("unrar", *c.UnRar);

        const PackOutcome outcome = RunPackStep(Counts(0, 0, 1), folder, bench.ProgramDir());
        EXPECT_EQ(outcome.Result, PackResult::Failed);
        EXPECT_EQ(outcome.ArchivePath, archive);
        EXPECT_EQ(outcome.Reason, "");
        const std::string mask(15, '*');
        const std::string line =
            c.RarFails ? "TQoltCompress.Rar Command:[\"" + bench.ToolDir() + "rar\" a  -m3  -hp" +
                             mask + " -rr5p  -ep  \"" + archive + "\"  \"" + folder + "\"]"
                       : "TQoltCompress.UnRar Command:[\"" + bench.ToolDir() + "unrar\" t  -hp" +
                             mask + " \"" + archive + "\" ]";
        EXPECT_EQ(log.Lines(), LogLine(line + ", ExitCode:[" + std::to_string(c.ExitCode) +
                                       "], RarMsg:[" + c.RarOutput + "]"));
        EXPECT_EQ(std::filesystem::exists(archive), c.ArchiveStays);
        if (c.RarFails) {
            EXPECT_EQ(bench.Calls("unrar"), std::nullopt);
        }
    }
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
        std::filesystem::remove(Bench.ProgramDir() + ArchivePasswordFileName);
        if (file) WriteFile(Bench.ProgramDir() + ArchivePasswordFileName, *file);
        WriteFile(Archive, "OLD");

        const PackOutcome outcome = RunPackStep(Counts(0, 0, 1), Folder, Bench.ProgramDir());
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

TEST_F(PackStepTest, PasswordFromTheFileBesideTheProgram) {
    ScopedEnv env(ArchivePasswordVariable, std::nullopt);
    WriteFile(Bench.ProgramDir() + ArchivePasswordFileName, Password + "\n");
    EXPECT_EQ(RunPackStep(Counts(0, 0, 1), Folder, Bench.ProgramDir()).Result,
              PackResult::Succeeded);
    EXPECT_EQ(Bench.Calls("rar")->at(2), "-hp" + Password);
    EXPECT_EQ(Log.Lines(), "");
}

TEST_F(PackStepTest, OddPasswordIsUsedWithAWarning) {
    ScopedEnv env(ArchivePasswordVariable, "Short Pass");
    EXPECT_EQ(RunPackStep(Counts(0, 0, 1), Folder, Bench.ProgramDir()).Result,
              PackResult::Succeeded);
    EXPECT_EQ(Bench.Calls("rar")->at(2), "-hpShort Pass");
    EXPECT_EQ(Bench.Calls("unrar")->at(1), "-hpShort Pass");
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
