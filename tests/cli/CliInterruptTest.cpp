// Ctrl-C during a slow pack: photopack-cli cancels through the run's cancel flag,
// leaves no child behind and ends with status 130, as a shell expects of a job
// that was interrupted. The slow pack is a stand-in archiver that waits.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "CliRun.h"
#include "JpegFixtures.h"
#include "PackerFixtures.h"
#include "TempDir.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::ProgramRun;

const std::string Password = "k3v9q2m7x1p8r4t6w0z5ab";

// Still running: neither gone nor a zombie waiting to be reaped.
bool Running(pid_t pid) {
    std::error_code error;
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    if (!fs::exists(stat, error)) return false;
    std::string text;
    try {
        text = test::ReadFile(stat);
    } catch (const std::exception&) {
        return false;
    }
    const size_t end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() && text[end + 2] != 'Z';
}

bool GoneWithin(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (Running(pid)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class CliInterrupt : public ::testing::Test {
  protected:
    CliInterrupt() {
        fs::copy_file(std::string(QOLT_OUT_DIR) + "/photopack-cli", Cli);
        // The archiver starts a partial archive, says who it is, and waits far
        // longer than the run may take.
        Bench.Install(
            "rar", {0, "", "printf PARTIAL > \"$6\"\necho $$ > '" + PidFile + "'\nexec sleep 120"});
        Bench.Install("unrar", {});
        for (const std::string& name : {Folder, Second}) {
            fs::create_directories(name);
            for (int i = 1; i <= 3; ++i)
                test::WriteFile(name + "/考生00" + std::to_string(i) + ".jpg", test::MakeJpeg({}));
        }
        test::WriteFile(Folder + ".uif", "EARLIER");
    }

    // Starts the run on the folders (or with args), waits for the archiver, then signals as asked.
    ProgramRun InterruptWhilePacking(bool wholeJob, pid_t& archiver,
                                     std::vector<std::string> args = {}) {
        test::RunSpec request;
        request.Argv = {Cli, "--color=never"};
        if (args.empty()) args = {Folder, Second};
        request.Argv.insert(request.Argv.end(), args.begin(), args.end());
        request.Env = {{"QOLT_ARCHIVE_PASSWORD", Password}};
        request.OwnProcessGroup = true;  // a shell's job, which Ctrl-C reaches as a whole
        request.Limit = std::chrono::seconds(40);
        test::StartedProgram program(request);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        archiver = 0;
        while (archiver == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (fs::exists(PidFile)) {
                const std::string text = test::ReadFile(PidFile);
                if (!text.empty() && text.back() == '\n') archiver = std::stoi(text);
            }
        }
        if (archiver == 0) ADD_FAILURE() << "the archiver never started";
        kill(wholeJob ? -program.Pid() : program.Pid(), SIGINT);
        return program.Finish();
    }

    test::ToolBench Bench;
    test::TempDir Photos;
    std::string Cli = Bench.ProgramDir() + "photopack-cli";
    std::string PidFile = Bench.Root() + "rar.pid";
    std::string Folder = Photos.Str() + "批次01";
    std::string Second = Photos.Str() + "批次02";
};

TEST_F(CliInterrupt, CtrlCEndsTheRunWith130AndLeavesNoChild) {
    pid_t archiver = 0;
    const ProgramRun run = InterruptWhilePacking(true, archiver);
    EXPECT_FALSE(run.TimedOut) << "the run went on after Ctrl-C";
    EXPECT_EQ(run.Signal, 0) << "killed by the signal instead of cancelling";
    EXPECT_EQ(run.Status, 130) << run.Out << run.Err;
    EXPECT_TRUE(GoneWithin(archiver, std::chrono::seconds(5))) << "the archiver is still running";

    // The first folder's report, and the second folder never started.
    EXPECT_EQ(run.Out.rfind("==> " + Folder + " <==\n", 0), 0u) << run.Out;
    EXPECT_EQ(run.Out.find("压包成功"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("\n压包失败！\n"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find(Second), std::string::npos) << run.Out;
    EXPECT_EQ(Bench.Calls("unrar"), std::nullopt);
    EXPECT_FALSE(fs::exists(Second + ".uif"));
    EXPECT_EQ(run.Err.find(Password), std::string::npos);
}

// A cancel is no tool failure: what the stopped archiver printed goes to the run log
// file, never onto the console where it would scroll the report away.
TEST_F(CliInterrupt, CtrlCPrintsNothingOfTheCancelledToolOnTheConsole) {
    std::string adding;
    for (int i = 0; i < 500; ++i)
        adding += "Adding    考生" + std::to_string(i) + ".jpg                     OK\n";
    Bench.Install("rar", {0, adding, "echo $$ > '" + PidFile + "'\nexec sleep 120"});
    pid_t archiver = 0;
    const ProgramRun run = InterruptWhilePacking(true, archiver);
    EXPECT_EQ(run.Status, 130) << run.Err;
    EXPECT_TRUE(GoneWithin(archiver, std::chrono::seconds(5))) << "the archiver is still running";
    EXPECT_EQ(run.Err.find("Adding"), std::string::npos) << run.Err.substr(0, 2000);
    EXPECT_EQ(run.Out.find("Adding"), std::string::npos);
    EXPECT_NE(run.Out.find("\n压包失败！\n"), std::string::npos) << run.Out;
}

// The cancel request alone must stop the archiver: here only photopack-cli gets
// the signal, and the core kills the tool and puts the earlier archive back.
TEST_F(CliInterrupt, SignalToTheProgramAloneCancelsAndKeepsTheEarlierArchive) {
    pid_t archiver = 0;
    const ProgramRun run = InterruptWhilePacking(false, archiver);
    EXPECT_FALSE(run.TimedOut) << "the run went on after the signal";
    EXPECT_EQ(run.Status, 130) << run.Out << run.Err;
    EXPECT_TRUE(GoneWithin(archiver, std::chrono::seconds(5))) << "the archiver is still running";
    EXPECT_EQ(test::ReadFile(Folder + ".uif"), "EARLIER");
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(Photos.Path()))
        left.insert(entry.path().filename());
    EXPECT_EQ(left, (std::set<std::string>{"批次01", "批次01.uif", "批次02"}))
        << "a partial archive was left";
}

// Ctrl-C while --each packs the second of three sites: the first keeps its new
// archive, the second its earlier one, the third never starts, no tool is left,
// the summary says so and the status is an interrupted run's. Once as a shell
// sends it to the whole job, once to photopack-cli alone, whose cancel must stop the tool.
TEST_F(CliInterrupt, CtrlCDuringEachKeepsTheFinishedSitesArchivesAndEndsWith130) {
    // Every run of the stand-in notes itself in rar.pid: the second site's gets a file of its own.
    PidFile = Bench.Root() + "second-site.pid";
    Bench.Install("rar", {.Script = "case \"$6\" in *批次02*) echo $$ > '" + PidFile +
                                    "'; exec sleep 120;; esac",
                          .ArchiveBytes = "NEW"});
    const std::string third = Photos.Str() + "批次03";
    fs::create_directories(third);
    test::WriteFile(third + "/考生001.jpg", test::MakeJpeg({}));

    for (const bool wholeJob : {true, false}) {
        SCOPED_TRACE(wholeJob ? "the whole job" : "photopack-cli alone");
        fs::remove(Folder + ".uif");
        fs::remove(PidFile);
        test::WriteFile(Second + ".uif", "EARLIER");
        test::ProcessWatch watch;
        pid_t archiver = 0;
        const ProgramRun run = InterruptWhilePacking(wholeJob, archiver, {"--each", Photos.Str()});
        EXPECT_FALSE(run.TimedOut) << "the batch went on after Ctrl-C";
        EXPECT_EQ(run.Signal, 0) << "killed by the signal instead of cancelling";
        EXPECT_EQ(run.Status, 130) << run.Out << run.Err;
        EXPECT_TRUE(GoneWithin(archiver, std::chrono::seconds(5)))
            << "the archiver is still running";
        EXPECT_EQ(watch.LiveBelow(), std::vector<std::string>{});

        EXPECT_EQ(test::ReadFile(Folder + ".uif"), "NEW");
        EXPECT_EQ(test::ReadFile(Second + ".uif"), "EARLIER");
        EXPECT_FALSE(fs::exists(third + ".uif"));
        EXPECT_EQ(run.Out.rfind("==> 批次01 <==\n", 0), 0u) << run.Out;
        EXPECT_NE(run.Out.find("==> 批次02 <==\n"), std::string::npos) << run.Out;
        EXPECT_EQ(run.Out.find("==> 批次03"), std::string::npos) << run.Out;
        EXPECT_NE(run.Out.find("\n3 个考点：成功 1 个，失败 1 个\n"
                               "已取消：已完成的考点的压包文件都已保留。还有 1 个考点没有检查。\n"),
                  std::string::npos)
            << run.Out;
        EXPECT_EQ(run.Err.find(Password), std::string::npos);
    }
}

}  // namespace
}  // namespace qolt
