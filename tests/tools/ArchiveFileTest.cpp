// The archive file itself: made without a name until complete, so that long
// folder names work and nothing is left after SIGKILL, and readable by no
// other user.
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>

#include <filesystem>

#include "TempArchiveFile.h"
#include "TempDir.h"
#include "TestBytes.h"
#include "ToolRun.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::RunTool;
using test::ToolResult;

// The switch and the password are one string, as the archiver takes them; substr(3) drops "-hp"
// where another tool needs the bare password.
const std::string kPassword = "-hpf1le-m0de-and-name";

// Sorted, because a directory iterator gives no fixed order. Hidden names are included, so a
// leftover temporary file would show up.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The mask drops the file type and keeps the permission, set-id and sticky bits.
mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(ArchiveFile, FolderNamesUpToTheLongestThatLeaveRoomForTheExtension) {
    struct Case {
        const char* What;
        std::string Folder;
        int Code;
    };
    // Each character is three bytes in UTF-8, so the loop stops at exactly 249 bytes (83
    // characters); with "zz" the name has 251.
    std::string chinese;
    while (chinese.size() < 249) chinese += "照";
    // ".uif" adds four bytes: 251 + 4 = 255 just fits NAME_MAX, while 252 + 4 = 256 does not,
    // although the folder itself can still be created.
    const Case cases[] = {
        {"244 bytes", std::string(244, 'a'), 0},
        {"248 bytes", std::string(248, 'b'), 0},
        {"251 bytes", std::string(251, 'c'), 0},
        {"251 bytes, Chinese", chinese + "zz", 0},
        {"252 bytes: the archive name passes NAME_MAX", std::string(252, 'd'), 9},
    };
    for (const Case& c : cases) {
        test::TempDir tmp;
        const fs::path folder = tmp.Path() / c.Folder;
        fs::create_directory(folder);
        test::WriteFile(folder / "考生1.jpg", test::PseudoRandomBytes(3000, 1));
        const std::string archive = folder.string() + ".uif";
        const ToolResult r = RunTool({test::RarPath(), "a", "-m3", kPassword, "-rr5p", "-ep",
                                      archive, folder.string() + "/"});
        EXPECT_EQ(r.ExitCode, c.Code) << c.What << "\n" << r.Output;
        if (c.Code == 0) {
            EXPECT_EQ(RunTool({test::UnrarPath(), "t", kPassword, archive}).ExitCode, 0) << c.What;
            EXPECT_EQ(
                RunTool({test::SevenZipPath(), "t", "-p" + kPassword.substr(3), archive}).ExitCode,
                0)
                << c.What;
            EXPECT_EQ(Names(tmp.Path()).size(), 2u) << c.What << ": the folder and its archive";
        } else {
            // A refused archive must leave nothing beside the input folder, not even a temporary
            // file.
            EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{c.Folder}) << c.What;
        }
    }
}

TEST(ArchiveFile, NoPermissionForOthersWhateverTheUmask) {
    test::TempDir tmp;
    const fs::path folder = tmp.Path() / "in";
    fs::create_directory(folder);
    test::WriteFile(folder / "a.jpg", "photo");
    const fs::path archive = tmp.Path() / "in.uif";
    struct Case {
        mode_t Umask;
        mode_t Expected;
    };
    // The umask belongs to the whole process and is inherited by the tool started below, and
    // reading it means setting it. The old value is kept here to be put back after each run.
    const mode_t saved = umask(022);
    // The expected modes are 0640 with the umask's bits taken away: 0640 & ~0077 is 0600, while
    // 022 and 027 clear nothing that 0640 has set.
    for (const Case& c : {Case{022, 0640}, Case{000, 0640}, Case{027, 0640}, Case{077, 0600}}) {
        for (bool replacing : {false, true}) {
            fs::remove(archive);
            if (replacing) {
                // The older archive is open to everyone, so a replacement that took over its mode
                // would fail the check. chmod sets 0666 exactly, whatever the umask.
                test::WriteFile(archive, "an older archive");
                chmod(archive.c_str(), 0666);
            }
            umask(c.Umask);
            const ToolResult r = RunTool(
                {test::RarPath(), "a", kPassword, "-ep", archive.string(), folder.string() + "/"});
            // Restored before the assertion, because a failing ASSERT returns from the test at
            // once and would leave the changed umask to later tests.
            umask(saved);
            ASSERT_EQ(r.ExitCode, 0) << r.Output;
            EXPECT_EQ(ModeOf(archive), c.Expected)
                << "umask " << std::oct << c.Umask << (replacing ? ", replacing" : "");
        }
    }
    umask(saved);
}

TEST(ArchiveFile, NothingLeftAfterSigkill) {
    test::TempDir tmp;
    const fs::path folder = tmp.Path() / "in";
    fs::create_directory(folder);
    // The number matters: the progress lines of these files have to outgrow the pipe, so that the
    // archiver is still at work when it is inspected and killed.
    for (int i = 0; i < 3000; ++i) {
        const std::string number = std::to_string(i);
        test::WriteFile(folder / ("p" + number + ".jpg"), "small photo");
    }
    test::RunningTool rar({test::RarPath(), "a", kPassword, "-ep", (tmp.Path() / "in.uif").string(),
                           folder.string() + "/"});
    ASSERT_TRUE(rar.ReadUntil("Adding"));
    // Blocked on its full output pipe, mid-archive: the archive is open but has no name.
    // The tool is not dumpable, so only a privileged test may look at its descriptors.
    bool openUnnamed = false;
    bool canLook = true;
    const fs::path fds = "/proc/" + std::to_string(rar.ProcessId()) + "/fd";
    // Looks up to 500 times with 10 ms between, about five seconds in all, because "Adding" may be
    // read before the descriptor can be seen.
    for (int i = 0; i < 500 && !openUnnamed && canLook; ++i) {
        std::error_code ec;
        fs::directory_iterator list(fds, ec);
        // Being refused is not a failure of the archiver: the search stops and the check for the
        // open file is left out, while the checks of the folder still run.
        if (ec == std::errc::permission_denied) canLook = false;
        for (const auto& fd : fs::directory_iterator(fds, ec)) {
            // The links in /proc show the path of an open file, with "(deleted)" added when it has
            // no name. Both the folder prefix and that mark are required, so other open files
            // don't count.
            const std::string target = fs::read_symlink(fd.path(), ec).string();
            if (target.rfind(tmp.Path().string() + "/", 0) == 0 &&
                target.find("(deleted)") != std::string::npos)
                openUnnamed = true;
        }
        if (!openUnnamed) usleep(10000);
    }
    if (canLook) {
        EXPECT_TRUE(openUnnamed);
    }
    EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"in"});
    // SIGKILL cannot be caught, so no cleanup code of the tool runs. The folder can only stay
    // clean if the unfinished archive never had a name in it.
    rar.Signal(SIGKILL);
    const ToolResult end = rar.Finish();
    EXPECT_EQ(end.Signal, SIGKILL);
    EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"in"});
}

// Runs the four combinations of unnamed or named temporary file with commit or discard, and looks
// into the folder while the file is open as well as afterwards.
TEST(ArchiveFile, AShortHiddenNameWhereUnnamedFilesCannotBeMade) {
    test::TempDir tmp;
    // 255 bytes is the longest name allowed, so a temporary name made by adding to the target's
    // name could not be created. That is why the hidden one must be short.
    const std::string target = (tmp.Path() / std::string(255, 'x')).string();
    for (bool unnamed : {true, false}) {
        for (bool commit : {true, false}) {
            TempArchiveFile file;
            if (!unnamed) file.AvoidUnnamedFiles();
            ASSERT_TRUE(file.Create(target)) << file.ErrorText();
            EXPECT_EQ(file.TempPath().empty(), unnamed);
            const std::vector<std::string> during = Names(tmp.Path());
            if (unnamed) {
                EXPECT_TRUE(during.empty());
            } else {
                ASSERT_EQ(during.size(), 1u);
                EXPECT_EQ(during[0][0], '.');
                EXPECT_LT(during[0].size(), 16u);
            }
            ASSERT_TRUE(file.Write("Rar!", 4));
            if (commit) {
                ASSERT_TRUE(file.Commit()) << file.ErrorText();
                EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{std::string(255, 'x')});
                EXPECT_EQ(test::ReadFile(target), "Rar!");
                EXPECT_EQ(ModeOf(target) & 0007, 0u);
                // Removed so that the next round again starts from an empty folder, which the
                // checks during writing rely on.
                fs::remove(target);
            } else {
                file.Discard();
                EXPECT_TRUE(Names(tmp.Path()).empty());
            }
        }
    }
}

// Small pieces through the buffer, large ones past it, patches of bytes long
// since handed to the disk, and enough in all that write-back has started
// several times before the end: the file holds exactly what was written.
TEST(ArchiveFile, EveryByteAsWrittenWhateverThePathToTheDisk) {
    test::TempDir tmp;
    const std::string target = (tmp.Path() / "out.uif").string();
    TempArchiveFile file;
    ASSERT_TRUE(file.Create(target)) << file.ErrorText();
    // The sizes lie just below, at and above 64 KiB and at and above 1 MiB, with tiny pieces
    // between them so that large writes also meet a partly filled buffer.
    const size_t sizes[] = {7, 70000, 16, 65535, 65536, 1 << 20, 300000, 3, (1 << 20) + 5, 9000};
    std::string expected;
    // One round adds 2,607,254 bytes, so the loop passes 26 MiB in its eleventh round, at
    // 28,679,794 bytes.
    for (int round = 0; expected.size() < (size_t{26} << 20); ++round) {
        for (size_t i = 0; i < std::size(sizes); ++i) {
            const std::string piece =
                test::PseudoRandomBytes(sizes[i], round * 16 + static_cast<int>(i));
            ASSERT_TRUE(file.Write(piece.data(), piece.size())) << file.ErrorText();
            expected += piece;
        }
        // A header patched after its data, as a streamed file's is.
        const uint64_t at = expected.size() / 3;
        const std::string patch = test::PseudoRandomBytes(40, 1000 + round);
        // A third of the way back lies well behind the newest data: in the first round that is
        // offset 869084 of 2607254. Position() must still give the end afterwards, or the next
        // Write would land in the wrong place.
        ASSERT_TRUE(file.WriteAt(at, patch.data(), patch.size())) << file.ErrorText();
        expected.replace(at, patch.size(), patch);
        ASSERT_EQ(file.Position(), expected.size());
    }
    ASSERT_TRUE(file.Commit()) << file.ErrorText();
    const std::string written = test::ReadFile(target);
    ASSERT_EQ(written.size(), expected.size());
    // Compared as a bool, because EXPECT_EQ would print both strings of many megabytes on a
    // mismatch.
    EXPECT_TRUE(written == expected);
}

// Runs argv in a child whose getrandom(2) fails, so that the archiver's
// source of IVs throws mid-archive. Exit status, or -1 when the filter
// cannot be installed here, -2 when the child died by a signal.
int RunWithoutRandomness(const std::vector<std::string>& argv, std::string& output) {
    int out[2];
    if (pipe(out) != 0) return -1;
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // Both output streams go into the one pipe, so error texts and progress lines arrive in
        // the same string.
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        // Loads the architecture first, since system call numbers mean something only together
        // with it. On x86-64 the jump skips the first "allow"; elsewhere everything is allowed.
        // Then the call number is compared: getrandom falls through to the EIO result, and any
        // other number skips one instruction to the last "allow".
        struct sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]),
                                     filter};
        // An unprivileged process may install a filter only after giving up new privileges. The
        // filter stays in force across execv, which is how it reaches the archiver. Status 200
        // tells the parent that the filter failed, and 201 that execv returned.
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            _exit(200);
        std::vector<std::string> text = argv;
        const std::vector<char*> args = test::ExecPointers(text);
        execv(args[0], args.data());
        _exit(201);
    }
    // The parent's copy of the write end has to go, or read would never report the end of the
    // output.
    close(out[1]);
    char buffer[4096];
    ssize_t n;
    // The pipe is emptied before waitpid; waiting first could hang for good, with the child
    // blocked on a full pipe.
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return -2;
    if (WEXITSTATUS(status) == 200) return -1;
    return WEXITSTATUS(status);
}

TEST(ArchiveFile, AnExceptionEndsInTheFatalCodeWithNothingLeft) {
    test::TempDir tmp;
    const fs::path folder = tmp.Path() / "in";
    fs::create_directory(folder);
    for (int i = 0; i < 20; ++i) {
        const std::string number = std::to_string(i);
        test::WriteFile(folder / ("p" + number + ".jpg"), test::PseudoRandomBytes(5000, i));
    }
    // Without a password no salt is drawn, so the first draw is a file's IV, after the archive
    // exists.
    std::string output;
    const int code = RunWithoutRandomness(
        {test::RarPath(), "a", "-ep", (tmp.Path() / "in.uif").string(), folder.string() + "/"},
        output);
    if (code == -1) GTEST_SKIP() << "no seccomp filter can be installed here";
    EXPECT_EQ(code, 2) << "ended by a signal (std::terminate) rather than the fatal code\n"
                       << output;
    // The two texts together show that the run failed for the intended reason and at the intended
    // moment: getrandom was refused, and the archive had already been started.
    EXPECT_NE(output.find("ERROR: getrandom"), std::string::npos) << output;
    EXPECT_NE(output.find("Creating archive"), std::string::npos) << "failed before the archive";
    EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"in"});
}

}  // namespace
}  // namespace qolt
