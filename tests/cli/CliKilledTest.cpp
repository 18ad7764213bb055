// photopack-cli killed outright (SIGKILL, a power cut's nearest kin) at each
// moment of a re-pack, then run again: the tools die with it, the next run puts
// right what it left and says so, and exactly one archive remains under the
// folder's archive name. And a crash leaves no core that could hold the password.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "CliRun.h"
#include "JpegFixtures.h"
#include "PackerFixtures.h"
#include "TempDir.h"
#include "packer/EarlierArchive.h"
#include "packer/PackReasons.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::ProgramRun;
using test::StandIn;

const std::string Password = "k3v9q2m7x1p8r4t6w0z5ab";

// Still running: neither gone nor a zombie waiting to be reaped.
bool Running(pid_t pid) {
    std::string text;
    try {
        text = test::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    } catch (const std::exception&) {
        return false;
    }
    const size_t end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() && text[end + 2] != 'Z';
}

// One that is still running then is ended here, so that a failure leaves nothing behind.
bool GoneWithin(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (Running(pid)) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The tool ends the program that started it, then keeps running itself.
const std::string KillTheParent = "kill -KILL $PPID";

struct KillCase {
    std::string Name;
    StandIn Rar, UnRar;
    std::string Killer;  // the tool that ends photopack-cli
    std::string Notice;  // what the next run tells, for the archive path
};

class CliKilled : public ::testing::Test {
  protected:
    CliKilled() {
        fs::copy_file(std::string(QOLT_OUT_DIR) + "/photopack-cli", Cli);
        fs::create_directories(Folder);
        for (int i = 1; i <= 3; ++i)
            test::WriteFile(Folder + "/考生00" + std::to_string(i) + ".jpg", test::MakeJpeg({}));
    }

    ProgramRun Run(const std::string& workingDir = "") const {
        test::RunSpec request;
        request.Argv = {Cli, "--color=never", Folder};
        request.Env = {{"QOLT_ARCHIVE_PASSWORD", Password}};
        request.WorkingDir = workingDir;
        request.Limit = std::chrono::seconds(40);
        return test::RunProgram(request);
    }

    std::set<std::string> Left() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Photos.Path()))
            names.insert(entry.path().filename());
        return names;
    }

    pid_t ToolPid(const std::string& tool) const {
        return std::stoi(test::ReadFile(Bench.Root() + tool + ".pid"));
    }

    test::ToolBench Bench;
    test::TempDir Photos;
    std::string Cli = Bench.ProgramDir() + "photopack-cli";
    std::string Folder = Photos.Str() + "批次01";
    std::string Archive = Folder + ".uif";
};

TEST_F(CliKilled, TheNextRunSettlesWhatAKilledRunLeftAndNoToolOutlivesIt) {
    const std::vector<KillCase> cases = {
        {"after the set-aside",
         {.Script = KillTheParent, .RunUntilKilled = true},
         {},
         "rar",
         LeftoverPutBackNotice("")},
        {"during the pack",
         {.Script = "printf PARTIAL > \"$6\"\n" + KillTheParent, .RunUntilKilled = true},
         {},
         "rar",
         LeftoverReplacedNotice("")},
        {"during the test",
         {.ArchiveBytes = "UNTESTED"},
         {.Script = KillTheParent, .RunUntilKilled = true},
         "unrar",
         LeftoverReplacedNotice("")},
        {"before the new archive is confirmed",
         {.ArchiveBytes = "TESTED"},
         {.Script = KillTheParent + "\nsleep 0.3"},
         "unrar",
         LeftoverReplacedNotice("")},
    };
    for (const KillCase& c : cases) {
        SCOPED_TRACE(c.Name);
        test::WriteFile(Archive, "EARLIER");
        Bench.Install("rar", c.Rar);
        Bench.Install("unrar", c.UnRar);
        const ProgramRun killed = Run();
        ASSERT_EQ(killed.Signal, SIGKILL) << killed.Out << killed.Err;
        EXPECT_TRUE(GoneWithin(ToolPid(c.Killer), std::chrono::seconds(5)))
            << c.Killer << " outlived photopack-cli";
        EXPECT_EQ(test::ReadFile(EarlierArchive::AsidePathFor(Archive)), "EARLIER");

        Bench.Install("rar", {.ArchiveBytes = "NEW"});
        Bench.Install("unrar", {});
        const ProgramRun next = Run();
        EXPECT_EQ(next.Status, 0) << next.Out << next.Err;
        EXPECT_NE(next.Err.find(c.Notice + Archive + "\n"), std::string::npos) << next.Err;
        EXPECT_EQ(test::ReadFile(Archive), "NEW");
        EXPECT_EQ(Left(), (std::set<std::string>{"批次01", "批次01.uif"}));
    }
}

TEST_F(CliKilled, AKilledRunWhoseNextRunPacksNothingStillLeavesTheEarlierArchive) {
    test::WriteFile(Archive, "EARLIER");
    Bench.Install("rar", {.ArchiveBytes = "UNTESTED"});
    Bench.Install("unrar", {.Script = KillTheParent, .RunUntilKilled = true});
    ASSERT_EQ(Run().Signal, SIGKILL);
    EXPECT_TRUE(GoneWithin(ToolPid("unrar"), std::chrono::seconds(5)));

    // A photo that fails: nothing is packed, and the archive that never passed is gone.
    test::WriteFile(Folder + "/坏照片.jpg", "not a JPEG");
    const ProgramRun next = Run();
    EXPECT_EQ(next.Status, 1) << next.Out << next.Err;
    EXPECT_NE(next.Err.find(LeftoverReplacedNotice(Archive)), std::string::npos) << next.Err;
    EXPECT_EQ(test::ReadFile(Archive), "EARLIER");
    EXPECT_EQ(Left(), (std::set<std::string>{"批次01", "批次01.uif"}));
}

// The tester dies by a signal and there was no earlier archive: the untested
// archive must not stay under the name where it could be handed in.
TEST_F(CliKilled, ATesterKilledByASignalLeavesNoArchive) {
    Bench.Install("rar", {.ArchiveBytes = "UNTESTED"});
    Bench.Install("unrar", {.Script = "kill -SEGV $$"});
    const ProgramRun run = Run();
    EXPECT_EQ(run.Status, 2) << run.Out << run.Err;
    EXPECT_NE(run.Out.find("压包失败！"), std::string::npos) << run.Out;
    EXPECT_EQ(Left(), std::set<std::string>{"批次01"});
}

TEST_F(CliKilled, ACrashMidPackLeavesNoCoreFile) {
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &before), 0);
    if (before.rlim_max == 0) GTEST_SKIP() << "core files are off for every process here";
    rlimit open = before;
    open.rlim_cur = before.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &open), 0);

    test::TempDir cwd;
    // A signal that dumps core by default; SIGABRT because the sanitizers turn a
    // SIGSEGV into a report and an exit.
    Bench.Install("rar", {.Script = "kill -ABRT $PPID", .RunUntilKilled = true});
    Bench.Install("unrar", {});
    const ProgramRun run = Run(cwd.Str());
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &before), 0);
    EXPECT_EQ(run.Signal, SIGABRT) << run.Out << run.Err;
    EXPECT_TRUE(GoneWithin(ToolPid("rar"), std::chrono::seconds(5)));
    std::vector<std::string> cores;
    for (const auto& entry : fs::directory_iterator(cwd.Path())) cores.push_back(entry.path());
    EXPECT_EQ(cores, std::vector<std::string>{}) << "a core file was written";
}

}  // namespace
}  // namespace qolt
