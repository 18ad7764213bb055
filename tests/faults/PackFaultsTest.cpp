// Faults while the real archiver runs: the disk fills up, the archiver is
// killed, the archive cannot be created. Each run ends Failed with a run-log
// line, no archive under the final name, and the photos as they were.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "FaultSupport.h"
#include "JpegFixtures.h"
#include "PackerFixtures.h"
#include "TempDir.h"
#include "check/CheckSession.h"
#include "check/MemoryReportView.h"
#include "check/ScanFolder.h"
#include "packer/FinishRun.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Photos whose checks pass: sizes just under the limit so that an archive of
// them needs room.
void FillWithPhotos(const fs::path& folder, int count, size_t size) {
    fs::create_directories(folder);
    const std::string photo = test::MakeJpeg({});
    for (int i = 0; i < count; ++i)
        test::WriteFile(folder / ("photo" + std::to_string(i) + ".jpg"),
                        test::PadToSize(photo, size - static_cast<size_t>(i)));
}

struct PackRun {
    PackOutcome Outcome;
    std::string Report;
    std::string Log;
};

// Scans and packs folder with the real tools, the run log captured in logFile.
PackRun CheckAndPack(const fs::path& folder, const fs::path& programDir, const fs::path& logFile) {
    test::ScopedEnv password("QOLT_ARCHIVE_PASSWORD", std::string(test::TestPassword));
    PackRun run;
    {
        test::RunLogCapture capture(logFile);
        CheckSession session;
        const std::string dir = ScanFolder(session, folder.string());
        EXPECT_EQ(session.FailCount, 0);
        MemoryReportView view;
        run.Outcome = FinishRun(session, dir, view, programDir.string() + "/");
        run.Report = view.Text();
        run.Log = capture.Lines();
    }
    return run;
}

void ExpectFailedCleanly(const PackRun& run, const fs::path& folder,
                         const std::map<std::string, std::string>& photosBefore) {
    EXPECT_EQ(run.Outcome.Result, PackResult::Failed);
    EXPECT_NE(run.Report.find("压包失败！"), std::string::npos) << run.Report;
    EXPECT_EQ(run.Log.rfind(
                  "[24/06/15-13:45:01 123][ERR][Px01A4][Tx012C] TQoltCompress.Rar Command:[", 0),
              0u)
        << run.Log;
    EXPECT_EQ(run.Log.find("ExitCode:[0]"), std::string::npos) << run.Log;
    EXPECT_FALSE(fs::exists(folder.string() + ".uif")) << "an archive under the final name";
    EXPECT_EQ(test::Snapshot(folder), photosBefore) << "the photos changed";
}

// Files beside the folder other than the folder itself: leftovers of the run.
std::vector<std::string> Leftovers(const fs::path& parent, const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(parent))
        if (e.path() != folder) out.push_back(e.path().filename().string());
    return out;
}

TEST(DiskFull, SmallFileSystemFailsTheRunAndKeepsThePhotos) {
    if (const auto why = test::ScopedTmpfs::WhyUnavailable())
        GTEST_SKIP() << "no small file system to fill (" << *why
                     << "); ArchiverSpaceSeam covers the same outcome";
    TempDir root;
    const fs::path disk = root.Path() / "disk";
    fs::create_directory(disk);
    test::ScopedTmpfs tmpfs(disk, "1m");
    ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
    const fs::path folder = disk / "batch";
    FillWithPhotos(folder, 3, 200000);  // 600 KB of photos, 400 KB of room
    const auto before = test::Snapshot(folder);
    const fs::path program = test::MakeProgramDir(root.Path());

    test::Watchdog watchdog(300);
    const PackRun run = CheckAndPack(folder, program, root.Path() / "run.log");
    ExpectFailedCleanly(run, folder, before);
    EXPECT_NE(run.Log.find("No space left on device"), std::string::npos) << run.Log;
    EXPECT_TRUE(Leftovers(disk, folder).empty()) << "the partial archive was left behind";
}

TEST(DiskFull, ArchiverSpaceSeamFailsTheRunAndKeepsThePhotos) {
    TempDir root;
    const fs::path folder = root.Path() / "parent" / "batch";
    FillWithPhotos(folder, 3, 200000);
    const auto before = test::Snapshot(folder);
    const fs::path program = test::MakeProgramDir(root.Path());
    test::ScopedEnv limit("QOLT_RAR_SPACE_LIMIT", std::string("300000"));

    test::Watchdog watchdog(300);
    const PackRun run = CheckAndPack(folder, program, root.Path() / "run.log");
    ExpectFailedCleanly(run, folder, before);
    EXPECT_TRUE(Leftovers(folder.parent_path(), folder).empty());
}

// The archiver's process among our children, once it has started writing.
pid_t FindChild(const std::string& exe) {
    DIR* proc = opendir("/proc");
    if (!proc) return -1;
    pid_t found = -1;
    while (dirent* e = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) != 2) continue;
        if (ppid != getpid()) continue;
        std::error_code ec;
        if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == fs::path(exe)) {
            found = pid;
            break;
        }
    }
    closedir(proc);
    return found;
}

// An archive still without a name (O_TMPFILE) shows only among the writer's descriptors.
bool WritesUnnamedFileIn(pid_t pid, const fs::path& dir) {
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string target = fs::read_symlink(fd.path(), ec).string();
        if (target.rfind(dir.string() + "/", 0) == 0 &&
            target.find(" (deleted)") != std::string::npos)
            return true;
    }
    return false;
}

class ArchiverKilled : public ::testing::TestWithParam<int> {};

TEST_P(ArchiverKilled, FailsTheRunAndClaimsNoArchive) {
    const int signal = GetParam();
    TempDir root;
    const fs::path folder = root.Path() / "parent" / "batch";
    // Enough data that the archiver is still writing when we find it.
    FillWithPhotos(folder, 30, 1000000);
    const auto before = test::Snapshot(folder);
    const fs::path program = test::MakeProgramDir(root.Path());
    const std::string rar = fs::canonical(fs::path(QOLT_TOOLS_DIR) / "rar").string();

    std::atomic<bool> killed{false};
    std::atomic<bool> done{false};
    std::thread killer([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done && std::chrono::steady_clock::now() < deadline) {
            const pid_t pid = FindChild(rar);
            // Mid-run: once something beside the folder is being written.
            if (pid > 0 && (!Leftovers(folder.parent_path(), folder).empty() ||
                            WritesUnnamedFileIn(pid, folder.parent_path()))) {
                killed = kill(pid, signal) == 0;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    test::Watchdog watchdog(300);
    const PackRun run = CheckAndPack(folder, program, root.Path() / "run.log");
    done = true;
    killer.join();
    if (!killed) GTEST_SKIP() << "the archiver finished before it could be killed";

    ExpectFailedCleanly(run, folder, before);
    // A caught signal ends the archiver with its own code; SIGKILL cannot be caught.
    if (signal == SIGKILL) {
        EXPECT_NE(run.Log.find("ExitCode:[137]"), std::string::npos) << run.Log;
    }
    EXPECT_EQ(run.Log.find("TQoltCompress.UnRar"), std::string::npos) << "tested a half archive";
    const auto left = Leftovers(folder.parent_path(), folder);
    if (signal != SIGKILL) {
        EXPECT_TRUE(left.empty()) << "the archiver left its temporary file behind";
    } else {
        // Nothing can clean up after SIGKILL; whatever is left must not pass for an archive.
        for (const std::string& name : left) {
            EXPECT_EQ(name.find(".uif", name.size() - 4), std::string::npos) << name;
            RecordProperty("LeftAfterKill", name);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, ArchiverKilled, ::testing::Values(SIGTERM, SIGINT, SIGKILL),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(ReadOnlyParent, FailsTheRunWithAClearLogLine) {
    TempDir root;
    const fs::path parent = root.Path() / "parent";
    const fs::path folder = parent / "batch";
    fs::create_directory(parent);
    std::unique_ptr<test::ScopedTmpfs> tmpfs;
    if (geteuid() == 0) {
        // Root writes through any mode; a read-only file system stops it.
        if (const auto why = test::ScopedTmpfs::WhyUnavailable())
            GTEST_SKIP() << "as root only a read-only mount stops writes, and " << *why;
        tmpfs = std::make_unique<test::ScopedTmpfs>(parent, "8m");
        ASSERT_TRUE(tmpfs->Mounted()) << tmpfs->Error();
    }
    FillWithPhotos(folder, 2, 30000);
    const auto before = test::Snapshot(folder);
    if (tmpfs)
        ASSERT_TRUE(tmpfs->MakeReadOnly()) << tmpfs->Error();
    else
        chmod(parent.c_str(), 0555);
    const fs::path program = test::MakeProgramDir(root.Path());

    test::Watchdog watchdog(300);
    const PackRun run = CheckAndPack(folder, program, root.Path() / "run.log");
    if (!tmpfs) chmod(parent.c_str(), 0755);
    ExpectFailedCleanly(run, folder, before);
    // The line names the archive it could not make and why.
    EXPECT_NE(run.Log.find(folder.string() + ".uif"), std::string::npos) << run.Log;
    EXPECT_TRUE(run.Log.find("Read-only file system") != std::string::npos ||
                run.Log.find("Permission denied") != std::string::npos)
        << run.Log;
}

}  // namespace
}  // namespace qolt
