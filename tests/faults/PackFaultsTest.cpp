// Faults while the real tools run: the disk fills up, the archiver is killed,
// the archive cannot be created, a tool is missing, the test fails, the operator
// cancels. Each run ends Failed with a reason, the photos as they were, no
// temporary file, and an earlier archive exactly as it was.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "FaultSupport.h"
#include "JpegFixtures.h"
#include "PackerFixtures.h"
#include "TempDir.h"
#include "packer/CheckAndPack.h"
#include "packer/PackReasons.h"
#include "run-model/MemoryReportView.h"
#include "run-model/WriteReport.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// What an earlier run left beside the folder; small, so it fits a full disk too.
const std::string EarlierBytes = "an earlier archive, kept";

// Photos whose checks pass: sizes just under the limit so that an archive of
// them needs room.
void FillWithPhotos(const fs::path& folder, int count, size_t size) {
    // Each photo is one byte shorter than the one before: 3 photos of 200000 give 200000, 199999
    // and 199998 bytes. No two files have the same content, so a mix-up between names would show
    // in a snapshot. The count must stay below size, or the unsigned subtraction wraps.
    fs::create_directories(folder);
    const std::string photo = test::MakeJpeg({});
    for (int i = 0; i < count; ++i)
        test::WriteFile(folder / ("photo" + std::to_string(i) + ".jpg"),
                        test::PadToSize(photo, size - static_cast<size_t>(i)));
}

fs::path ArchiveOf(const fs::path& folder) {
    return folder.string() + ".uif";
}

// Everything a test judges after one run: the result itself, the report text an operator would
// see, and the log lines. An empty Log is how the tests tell that no tool line was written.
struct PackRun {
    CheckAndPackResult Result;
    std::string Report;
    std::string Log;
};

// Checks and packs folder with the tools of programDir, the run log captured in logFile.
PackRun Pack(const fs::path& folder, const fs::path& programDir, const fs::path& logFile,
             RunControl control = {}) {
    // The password and the log capture are scoped to this call, so they must be set before
    // CheckAndPack and the lines read before the return ends the capture.
    test::ScopedEnv password("QOLT_ARCHIVE_PASSWORD", std::string(test::TestPassword));
    PackRun run;
    test::RunLogCapture capture(logFile);
    CheckAndPackRequest request;
    request.Folder = folder.string();
    request.ProgramDir = programDir.string() + "/";
    request.Control = std::move(control);
    run.Result = CheckAndPack(request);
    MemoryReportView view;
    WriteReport(run.Result.Session, run.Result.Outcome, view);
    run.Report = view.Text();
    run.Log = capture.Lines();
    return run;
}

// Files beside the folder other than the folder and its archive: leftovers of the run.
std::vector<std::string> Leftovers(const fs::path& folder) {
    // Looks at the whole parent directory, so the folder needs a parent of its own. The tests keep
    // run.log and the program directory one level higher; otherwise they would be counted as
    // leftovers.
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder.parent_path()))
        if (e.path() != folder && e.path() != ArchiveOf(folder))
            out.push_back(e.path().filename().string());
    return out;
}

// What became of the archive an earlier run left.
enum class Earlier {
    None,       // there was none
    Kept,       // moved aside for the run and put back, with a notice
    Untouched,  // never moved: the run stopped before
};

// The checks shared by all failing runs. photosBefore must be a Snapshot of folder taken before
// Pack, and earlier says what should have become of the archive beside it. For Kept the notice has
// to be there, for Untouched it has to be absent, and for both the bytes must equal EarlierBytes.
// For None no file may exist under the archive's name.
void ExpectFailedCleanly(const PackRun& run, const fs::path& folder,
                         const std::map<std::string, std::string>& photosBefore, Earlier earlier) {
    const PackOutcome& outcome = run.Result.Outcome;
    EXPECT_EQ(outcome.Result, PackResult::Failed);
    EXPECT_NE(outcome.Reason, "");
    EXPECT_EQ(run.Report.find(outcome.Reason), std::string::npos) << "the report stays as it was";
    EXPECT_NE(run.Report.find("压包失败！"), std::string::npos) << run.Report;
    // A failed run may not log a success code, even when one of its tools did well.
    EXPECT_EQ(run.Log.find("ExitCode:[0]"), std::string::npos) << run.Log;
    EXPECT_EQ(test::Snapshot(folder), photosBefore) << "the photos changed";
    const fs::path archive = ArchiveOf(folder);
    if (earlier != Earlier::None) {
        EXPECT_EQ(test::ReadFile(archive), EarlierBytes) << "the earlier archive was lost";
        const bool noticed =
            std::find(run.Result.Notices.begin(), run.Result.Notices.end(),
                      EarlierArchiveKeptNotice(archive.string())) != run.Result.Notices.end();
        EXPECT_EQ(noticed, earlier == Earlier::Kept);
    } else {
        EXPECT_FALSE(fs::exists(archive)) << "an archive under the final name";
    }
    // Counts child processes still alive after Pack has returned, so a helper process started by a
    // test would be counted as well.
    EXPECT_EQ(test::LiveDescendants().size(), 0u) << "a tool outlived the run";
}

void ExpectArchiverLine(const PackRun& run) {
    // Searching backwards from position 0 can match only at the start, so the archiver's line has
    // to be the first thing in the log.
    EXPECT_EQ(run.Log.rfind(
                  "[24/06/15-13:45:01 123][ERR][Px01A4][Tx012C] TQoltCompress.Rar Command:[", 0),
              0u)
        << run.Log;
}

// The parameter says whether an archive from an earlier run lies beside the folder. Tests call
// PlaceEarlierArchive once the folder's parent exists and before packing, then pass KeptIfAny to
// ExpectFailedCleanly.
class WithAndWithoutEarlierArchive : public ::testing::TestWithParam<bool> {
  protected:
    bool HasEarlier() const { return GetParam(); }
    Earlier KeptIfAny() const { return HasEarlier() ? Earlier::Kept : Earlier::None; }
    void PlaceEarlierArchive(const fs::path& folder) const {
        if (HasEarlier()) test::WriteFile(ArchiveOf(folder), EarlierBytes);
    }
};

std::string EarlierName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "EarlierArchive" : "NoEarlierArchive";
}

class DiskFull : public WithAndWithoutEarlierArchive {};

TEST_P(DiskFull, SmallFileSystemFailsTheRunAndKeepsThePhotos) {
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
    PlaceEarlierArchive(folder);
    const auto before = test::Snapshot(folder);
    // The tools and the run log live outside the small disk, so only the photos and the archives
    // compete for its 1 MB.
    const fs::path program = test::MakeProgramDir(root.Path());

    test::Watchdog watchdog(300);
    const PackRun run = Pack(folder, program, root.Path() / "run.log");
    ExpectFailedCleanly(run, folder, before, KeptIfAny());
    ExpectArchiverLine(run);
    EXPECT_NE(run.Log.find("No space left on device"), std::string::npos) << run.Log;
    // The reason must name the full disk's directory, which is the folder's parent, and not just
    // say that space ran out.
    EXPECT_EQ(run.Result.Outcome.Reason.rfind("磁盘空间不足：" + disk.string() + "/", 0), 0u)
        << run.Result.Outcome.Reason;
    EXPECT_TRUE(Leftovers(folder).empty()) << "the partial archive was left behind";
}

TEST_P(DiskFull, ArchiverSpaceSeamFailsTheRunAndKeepsThePhotos) {
    TempDir root;
    const fs::path folder = root.Path() / "parent" / "batch";
    FillWithPhotos(folder, 3, 200000);
    PlaceEarlierArchive(folder);
    const auto before = test::Snapshot(folder);
    const fs::path program = test::MakeProgramDir(root.Path());
    // Brings about the lack of space without a mount, so this case also runs where the tmpfs test
    // is skipped. The photos total 599997 bytes, about twice the value set here.
    test::ScopedEnv limit("QOLT_RAR_SPACE_LIMIT", std::string("300000"));

    test::Watchdog watchdog(300);
    const PackRun run = Pack(folder, program, root.Path() / "run.log");
    ExpectFailedCleanly(run, folder, before, KeptIfAny());
    ExpectArchiverLine(run);
    EXPECT_EQ(run.Result.Outcome.Reason.rfind("磁盘空间不足：", 0), 0u)
        << run.Result.Outcome.Reason;
    EXPECT_TRUE(Leftovers(folder).empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, DiskFull, ::testing::Bool(), EarlierName);

// Arguments in the command line are separated by NUL, so requiring one right after the path
// matches the program rar only. A command such as /bin/unrar does not contain /bin/rar and is
// passed over. Gives -1 when no archiver is alive.
pid_t ArchiverPid() {
    for (const test::Descendant& d : test::LiveDescendants())
        if (d.CommandLine.find(std::string("/bin/rar") + '\0') != std::string::npos) return d.Pid;
    return -1;
}

// The archiver holds a file open beside the folder: its archive in the making,
// named or not.
bool WritesBeside(pid_t pid, const fs::path& folder) {
    // The trailing slashes keep similar names apart. With the folder /t/parent/batch, an open
    // /t/parent/batch.uif starts with parent but not with inside and counts;
    // /t/parent/batch/photo0.jpg starts with both and is only a photo being read.
    const std::string parent = folder.parent_path().string() + "/";
    const std::string inside = folder.string() + "/";
    // The archiver can exit between being found and being looked at. A descriptor directory that
    // cannot be opened then gives an empty loop, and a link that cannot be read gives an empty
    // target that matches nothing.
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = fs::read_symlink(fd.path(), error).string();
        if (target.rfind(parent, 0) == 0 && target.rfind(inside, 0) != 0) return true;
    }
    return false;
}

// Calls act once the archiver is writing; acted says whether it came to that.
void WhenTheArchiverIsWriting(const fs::path& folder, const std::function<bool(pid_t)>& act,
                              std::atomic<bool>& done, std::atomic<bool>& acted) {
    // Meant for a thread beside Pack, which blocks. It polls every millisecond until the archiver
    // writes, done is set or two minutes pass. In the last two cases acted keeps its value, which
    // lets the caller skip instead of judging a run that was never disturbed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        const pid_t pid = ArchiverPid();
        if (pid > 0 && WritesBeside(pid, folder)) {
            // Tried once only: if act reports false, as when the signal could not be sent, acted
            // stays false and the test is skipped.
            acted = act(pid);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

struct KillCase {
    int Signal;
    bool Earlier;
};

void PrintTo(const KillCase& c, std::ostream* os) {
    *os << sigabbrev_np(c.Signal) << (c.Earlier ? " with an earlier archive" : "");
}

class ArchiverKilled : public ::testing::TestWithParam<KillCase> {};

// The killer thread starts before Pack and shares this test's locals by reference, so it has to be
// joined before any return. Whether the signal came in time is known only afterwards, which is why
// the skip follows the join.
TEST_P(ArchiverKilled, FailsTheRunAndClaimsNoArchive) {
    const KillCase c = GetParam();
    TempDir root;
    const fs::path folder = root.Path() / "parent" / "batch";
    // Enough data that the archiver is still writing when we find it.
    FillWithPhotos(folder, 30, 1000000);
    if (c.Earlier) test::WriteFile(ArchiveOf(folder), EarlierBytes);
    const auto before = test::Snapshot(folder);
    const fs::path program = test::MakeProgramDir(root.Path());

    std::atomic<bool> killed{false};
    std::atomic<bool> done{false};
    std::thread killer([&] {
        WhenTheArchiverIsWriting(
            folder, [&](pid_t pid) { return kill(pid, c.Signal) == 0; }, done, killed);
    });
    test::Watchdog watchdog(300);
    const PackRun run = Pack(folder, program, root.Path() / "run.log");
    // Set before the join; if the archiver was never caught, the thread would otherwise go on
    // polling until its own deadline.
    done = true;
    killer.join();
    if (!killed) GTEST_SKIP() << "the archiver finished before it could be killed";

    ExpectFailedCleanly(run, folder, before, c.Earlier ? Earlier::Kept : Earlier::None);
    ExpectArchiverLine(run);
    // A caught signal ends the archiver with its own code; SIGKILL cannot be caught.
    if (c.Signal == SIGKILL) {
        // 128 plus the signal number: SIGKILL is 9, which gives 137.
        EXPECT_NE(run.Log.find("ExitCode:[137]"), std::string::npos) << run.Log;
        EXPECT_EQ(run.Result.Outcome.Reason, "压包程序意外终止（退出码 137），没有生成压包文件。");
    }
    EXPECT_EQ(run.Log.find("TQoltCompress.UnRar"), std::string::npos) << "tested a half archive";
    const auto left = Leftovers(folder);
    if (c.Signal != SIGKILL) {
        EXPECT_TRUE(left.empty()) << "the archiver left its temporary file behind";
    } else {
        // Nothing can clean up after SIGKILL; whatever is left must not pass for an archive.
        for (const std::string& name : left) {
            // Looks at the last four characters only: batch.uif.tmp is searched from position 9
            // and does not match, while x.uif is searched from 1 and does. For a name shorter than
            // four the subtraction wraps to a position past the end, where find gives npos.
            EXPECT_EQ(name.find(".uif", name.size() - 4), std::string::npos) << name;
            RecordProperty("LeftAfterKill", name);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, ArchiverKilled,
                         ::testing::Values(KillCase{SIGTERM, false}, KillCase{SIGINT, false},
                                           KillCase{SIGKILL, false}, KillCase{SIGTERM, true},
                                           KillCase{SIGKILL, true}),
                         [](const auto& info) {
                             // Gives names such as TERM or KILL_EarlierArchive; the suffix is
                             // needed because test names in a suite must be unique.
                             return std::string(sigabbrev_np(info.param.Signal)) +
                                    (info.param.Earlier ? "_EarlierArchive" : "");
                         });

class ReadOnlyParent : public WithAndWithoutEarlierArchive {};

TEST_P(ReadOnlyParent, FailsTheRunAndSaysTheFolderCannotBeWritten) {
    TempDir root;
    const fs::path parent = root.Path() / "parent";
    const fs::path folder = parent / "batch";
    // The order matters: the parent exists first as the mount point, the tmpfs goes over it, the
    // photos and the earlier archive are written into it, and only then is it made read-only.
    // Photos written before the mount would be hidden by it.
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
    PlaceEarlierArchive(folder);
    const auto before = test::Snapshot(folder);
    if (tmpfs)
        ASSERT_TRUE(tmpfs->MakeReadOnly()) << tmpfs->Error();
    else
        chmod(parent.c_str(), 0555);
    // Made under the root and not under the parent, so it can still be written after the parent
    // has been closed to writes.
    const fs::path program = test::MakeProgramDir(root.Path());

    test::Watchdog watchdog(300);
    const PackRun run = Pack(folder, program, root.Path() / "run.log");
    // Gives the parent its write permission back so that its contents can be deleted again. In the
    // root case the tmpfs is unmounted by its destructor, which runs before root's because it was
    // declared later.
    if (!tmpfs) chmod(parent.c_str(), 0755);
    // An earlier archive that cannot be moved aside stops the run before the archiver.
    ExpectFailedCleanly(run, folder, before, HasEarlier() ? Earlier::Untouched : Earlier::None);
    // The two ways of blocking writes fail with different errors: a read-only mount gives EROFS
    // and a missing write permission gives EACCES.
    EXPECT_EQ(run.Result.Outcome.Reason,
              CannotWriteReason(parent.string() + "/", tmpfs ? EROFS : EACCES));
    if (HasEarlier()) {
        // The earlier archive could not be moved aside, so the archiver never ran.
        EXPECT_EQ(run.Log, "");
    } else {
        // The line names the archive it could not make and why.
        ExpectArchiverLine(run);
        EXPECT_NE(run.Log.find(folder.string() + ".uif"), std::string::npos) << run.Log;
        EXPECT_TRUE(run.Log.find("Read-only file system") != std::string::npos ||
                    run.Log.find("Permission denied") != std::string::npos)
            << run.Log;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, ReadOnlyParent, ::testing::Bool(), EarlierName);

// One way to break the tools. Arrange gets the bin directory after its links are made and before
// the run; it is a plain function pointer, so the lambdas in the list cannot capture.
struct ToolFault {
    const char* Label;
    void (*Arrange)(const fs::path& bin);
    const char* Reason;  // how the reason starts
};

void PrintTo(const ToolFault& c, std::ostream* os) {
    *os << c.Label;
}

class ToolFaults : public ::testing::TestWithParam<ToolFault> {};

TEST_P(ToolFaults, KeepTheEarlierArchiveAndSayWhy) {
    TempDir root;
    const fs::path folder = root.Path() / "parent" / "batch";
    FillWithPhotos(folder, 3, 50000);
    test::WriteFile(ArchiveOf(folder), EarlierBytes);
    const auto before = test::Snapshot(folder);
    const fs::path program = test::MakeProgramDir(root.Path());
    GetParam().Arrange(program / "bin");

    test::Watchdog watchdog(300);
    const PackRun run = Pack(folder, program, root.Path() / "run.log");
    // Kept is expected even when the archiver is missing, so the earlier archive has been moved
    // aside and put back by the time the run fails.
    ExpectFailedCleanly(run, folder, before, Earlier::Kept);
    EXPECT_EQ(run.Result.Outcome.Reason.rfind(GetParam().Reason, 0), 0u)
        << run.Result.Outcome.Reason;
    EXPECT_TRUE(Leftovers(folder).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ToolFaults,
    ::testing::Values(
        ToolFault{"ArchiverMissing", [](const fs::path& bin) { fs::remove(bin / "rar"); },
                  "找不到压包程序："},
        ToolFault{"TesterMissing", [](const fs::path& bin) { fs::remove(bin / "unrar"); },
                  "找不到测试程序："},
        ToolFault{"TestFails",
                  [](const fs::path& bin) {
                      // The entry is a link to the build's real unrar. Writing without removing it
                      // first would follow the link and overwrite that tool for the other tests.
                      fs::remove(bin / "unrar");
                      test::WriteFile(bin / "unrar", "#!/bin/sh\necho 'CRC failed'\nexit 3\n");
                      // The script needs execute permission, or the run would fail at starting it
                      // instead of at its exit code 3.
                      fs::permissions(bin / "unrar", fs::perms::owner_all);
                  },
                  "压包文件测试未通过："}),
    [](const auto& info) { return std::string(info.param.Label); });

// The counterpart to the failing runs: with nothing broken, the earlier archive gives way to the
// new one and no notice claims it was kept.
TEST(GoodPack, ReplacesTheEarlierArchive) {
    TempDir root;
    const fs::path folder = root.Path() / "parent" / "batch";
    FillWithPhotos(folder, 3, 50000);
    test::WriteFile(ArchiveOf(folder), EarlierBytes);
    const fs::path program = test::MakeProgramDir(root.Path());

    test::Watchdog watchdog(300);
    const PackRun run = Pack(folder, program, root.Path() / "run.log");
    ASSERT_EQ(run.Result.Outcome.Result, PackResult::Succeeded) << run.Result.Outcome.Reason << "\n"
                                                                << run.Log;
    EXPECT_EQ(run.Result.Outcome.Reason, "");
    EXPECT_EQ(run.Result.Notices, std::vector<std::string>{});
    const auto entries = test::ArchiveEntries(ArchiveOf(folder), test::TestPassword);
    ASSERT_TRUE(entries) << "the new archive does not open";
    // Entries are a multimap, so a photo stored twice would raise the count above 3 instead of
    // hiding behind its name.
    EXPECT_EQ(entries->size(), 3u);
    for (const auto& [name, bytes] : *entries)
        EXPECT_EQ(bytes, test::ReadFile(folder / name)) << name;
    EXPECT_TRUE(Leftovers(folder).empty());
}

struct CancelFault {
    const char* Label;
    RunPhase Phase;
};

void PrintTo(const CancelFault& c, std::ostream* os) {
    *os << c.Label;
}

class Cancelled : public ::testing::TestWithParam<CancelFault> {};

// Cancels in one of three phases. Checking and Testing are cancelled from the progress callback;
// Packing is cancelled from a second thread, once the archiver is seen writing.
TEST_P(Cancelled, LeavesNoChildNoTemporaryFileAndTheEarlierArchive) {
    const CancelFault c = GetParam();
    TempDir root;
    const fs::path folder = root.Path() / "parent" / "batch";
    FillWithPhotos(folder, 30, 1000000);
    test::WriteFile(ArchiveOf(folder), EarlierBytes);
    const auto before = test::Snapshot(folder);
    const fs::path program = test::MakeProgramDir(root.Path());

    CancelFlag cancel;
    RunControl control;
    control.Cancel = &cancel;
    control.Progress = [&](const RunProgress& p) {
        // Waits for one finished photo, so that the cancel lands in the middle of the check and
        // not before it.
        if (c.Phase == RunPhase::Checking && p.FilesDone > 0) cancel.Request();
        if (c.Phase == RunPhase::Testing && p.Phase == RunPhase::Testing) cancel.Request();
    };
    std::atomic<bool> done{false};
    // Starts out true for the phases that the callback cancels, so only a packing run that
    // finished too early can be skipped below.
    std::atomic<bool> requested{c.Phase != RunPhase::Packing};
    std::thread midPack([&] {
        if (c.Phase != RunPhase::Packing) return;
        WhenTheArchiverIsWriting(
            folder,
            [&](pid_t) {
                // The process id is not needed: the request goes through the flag, and stopping
                // the archiver is left to the run under test.
                cancel.Request();
                return true;
            },
            done, requested);
    });
    test::Watchdog watchdog(300);
    const PackRun run = Pack(folder, program, root.Path() / "run.log", control);
    done = true;
    midPack.join();
    if (!requested) GTEST_SKIP() << "the archiver finished before the cancel";

    EXPECT_TRUE(run.Result.Cancelled);
    const bool checking = c.Phase == RunPhase::Checking;
    // During the check the earlier archive has not been moved yet, so no notice is expected; in
    // the later phases it has to be put back and the notice given.
    ExpectFailedCleanly(run, folder, before, checking ? Earlier::Untouched : Earlier::Kept);
    if (checking) {
        EXPECT_EQ(run.Log, "") << "no tool ran";
    }
    EXPECT_EQ(run.Result.Outcome.Reason.rfind("已取消：", 0), 0u) << run.Result.Outcome.Reason;
    EXPECT_TRUE(Leftovers(folder).empty()) << "a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(Faults, Cancelled,
                         ::testing::Values(CancelFault{"WhileChecking", RunPhase::Checking},
                                           CancelFault{"WhilePacking", RunPhase::Packing},
                                           CancelFault{"WhileTesting", RunPhase::Testing}),
                         [](const auto& info) { return std::string(info.param.Label); });

}  // namespace
}  // namespace qolt
