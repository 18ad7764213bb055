// The pack step's cases that rest on POSIX: modes, symlinks, signals, /proc.
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "PackStepFixture.h"
#include "packer/PackStep.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::AsideCopies;
using test::Counts;
using test::FailureCase;
using test::LogLine;
using test::PackStepTest;
using test::Password;
using test::ReadFile;
using test::ScopedEnv;
using test::StandIn;
using test::WriteFile;
using test::WritingRar;

// The mode is set after the write because the mode of a newly created file depends on the umask.
// fs::permissions replaces the old bits, so the file ends with exactly the given mode.
void WritePasswordFile(const std::string& path, const std::string& bytes, fs::perms mode) {
    WriteFile(path, bytes);
    fs::permissions(path, mode);
}

TEST(PackStepFailures, AToolKilledByASignalIsOneLineAReasonAndKeepsTheEarlierArchive) {
    test::ExpectAFailedToolRun({"rar killed", StandIn{0, "", "kill -KILL $$"}, StandIn{}, "", true,
                                137, "压包程序意外终止（退出码 137），没有生成压包文件。"});
    // The archive was made but its test never finished: it must not stand as the archive.
    test::ExpectAFailedToolRun({"unrar killed", StandIn{.Output = "done\n", .ArchiveBytes = "RAR"},
                                StandIn{0, "", "kill -KILL $$"}, "", false, 137,
                                "测试程序意外终止（退出码 137），压包文件未能通过测试。"});
}

TEST_F(PackStepTest, AnEarlierArchiveThatCannotBeMovedStopsThePackUntouched) {
    if (geteuid() == 0) GTEST_SKIP() << "root may rename in a folder without write permission";
    WriteFile(Archive, "OLD");
    // Without the write bit on the folder its files can still be read, but none of its entries can
    // be renamed, so moving the earlier archive aside fails with EACCES.
    fs::permissions(Bench.Root(), fs::perms::owner_read | fs::perms::owner_exec);
    const PackStepResult result = Pack();
    // Write permission comes back before the checks, since entries can't be removed from the
    // folder without it.
    fs::permissions(Bench.Root(), fs::perms::owner_all);
    EXPECT_EQ(result.Outcome.Result, PackResult::Failed);
    EXPECT_EQ(result.Outcome.Reason, CannotWriteReason(Bench.Root(), EACCES));
    EXPECT_EQ(ReadFile(Archive), "OLD");
    // The earlier archive is moved aside before rar starts, so a failed move means that rar does
    // not run at all.
    EXPECT_EQ(Bench.Calls("rar"), std::nullopt);
}

TEST_F(PackStepTest, FilesystemRootIsNotPacked) {
    // Three spellings that must count as the root, the empty path among them. The archive takes
    // its name from the folder and a root has none, so ArchivePath stays empty.
    for (const std::string root : {"/", "", "//"}) {
        SCOPED_TRACE(root);
        const PackOutcome outcome = RunPackStep(Counts(0, 0, 3), root, Bench.ProgramDir());
        EXPECT_EQ(outcome.Result, PackResult::Failed);
        EXPECT_EQ(outcome.ArchivePath, "");
        EXPECT_EQ(outcome.Reason, "不能对根目录压包，请选择一个照片文件夹。");
    }
    EXPECT_EQ(Bench.Calls("rar"), std::nullopt);
}

struct FileModeCase {
    fs::perms Mode;
    // Puts the password in the environment too. The file is then not needed, but its mode is still
    // looked at.
    bool FromVariable;
    bool Notice;
};

TEST_F(PackStepTest, PasswordFileOpenToOtherUsersEarnsANotice) {
    using P = fs::perms;
    const P owner = P::owner_read | P::owner_write;
    // The bits for other users decide: read or write for them earns the notice, while group read
    // and write do not. The notice doesn't stop the pack, which succeeds in each case.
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
        // The mode is printed in decimal: owner read and write plus group and others read is octal
        // 644, shown as "420 var" in the case that also sets the variable.
        SCOPED_TRACE(std::to_string(static_cast<int>(c.Mode)) + (c.FromVariable ? " var" : ""));
        ScopedEnv env(ArchivePasswordVariable,
                      c.FromVariable ? std::optional<std::string>(Password) : std::nullopt);
        WritePasswordFile(file, Password + "\n", c.Mode);
        // The log grows from case to case, so each one compares against what was there before its
        // own pack.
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

// A stand-in that waits until the test has looked at every process below it.
StandIn WaitingTool(const std::string& root, const std::string& tool, const std::string& then) {
    // The script creates <tool>.started, then looks for <tool>.go every 10 ms and runs the
    // commands in "then" once it appears. The root is put between single quotes, so it must not
    // hold one itself.
    return {0, "",
            "touch '" + root + tool + ".started'; while [ ! -e '" + root + tool +
                ".go' ]; do sleep 0.01; done; " + then};
}

TEST_F(PackStepTest, ThePasswordIsInNoCommandLineWhileTheToolsRun) {
    // rar's arguments are a, -m3, -hp, -rr5p, -ep, the archive and the folder, which makes $6 the
    // archive and $7 the folder.
    Bench.Install("rar", WaitingTool(Bench.Root(), "rar", "printf NEW > \"$6\""));
    Bench.Install("unrar", WaitingTool(Bench.Root(), "unrar", ""));
    std::vector<std::string> seen;
    // Needs its own thread: Pack does not return until both tools have ended, and neither tool
    // ends until its .go file exists.
    std::thread watcher([&] {
        for (const std::string tool : {"rar", "unrar"}) {
            // If a tool has not started after 30 seconds, the watcher still goes on and writes the
            // .go file. The test then fails on the number of tools seen instead of hanging.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!fs::exists(Bench.Root() + tool + ".started") &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            for (const test::Descendant& process : test::LiveDescendants()) {
                EXPECT_EQ(process.CommandLine.find(Password), std::string::npos)
                    << process.CommandLine;
                // Nor in its environment, where the variable could have followed it.
                EXPECT_EQ(process.Environment.find(Password), std::string::npos);
                // Arguments in a process's command line are separated by NUL bytes. With the NUL
                // at its end, the path matches as a whole argument and not as the beginning of a
                // longer one.
                if (process.CommandLine.find(Bench.ToolDir() + tool + '\0') != std::string::npos)
                    seen.push_back(process.CommandLine);
            }
            WriteFile(Bench.Root() + tool + ".go", "");
        }
    });
    const PackStepResult result = Pack();
    // The watcher fills seen without a lock, so seen may be read only after the join.
    watcher.join();
    EXPECT_EQ(result.Outcome.Result, PackResult::Succeeded);
    // The tools were seen running, each with a bare -hp.
    ASSERT_EQ(seen.size(), 2u);
    // The length is given because the literal begins with a NUL and would otherwise make an empty
    // string. The five bytes match -hp as a complete argument; -hp with a password attached would
    // not match.
    EXPECT_NE(seen[0].find(std::string("\0-hp\0", 5)), std::string::npos);
    EXPECT_NE(seen[1].find(std::string("\0-hp\0", 5)), std::string::npos);
    EXPECT_EQ(Bench.Input("rar"), Password + "\n");
}

struct ChangeCase {
    std::string Name;
    std::string Change;  // sh commands with the folder as $7 (ending in "/")
    bool FolderGone;
};

TEST_F(PackStepTest, AFolderThatChangedAfterItsCheckFailsThePackAndLosesTheNewArchive) {
    WriteFile(Folder + "b.jpg", std::string(2000, 'b'));
    // Some changes are hard to notice. The cp -p case keeps the photo's size and modification
    // time, so comparing those two alone would miss it, and the link to a copy shows the same
    // names and sizes. "${7%/}" is the folder without its final slash, which mv and ln need to act
    // on the folder's own name.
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
    // The folder ends in a delimiter, so the first parent_path drops just that: "/x/批次01/" gives
    // "/x/批次01", and the second gives "/x".
    const fs::path parent = fs::path(Folder).parent_path().parent_path();
    for (const ChangeCase& c : cases) {
        for (const bool earlier : {false, true}) {
            SCOPED_TRACE(c.Name + (earlier ? ", with an earlier archive" : ""));
            // Each case starts from the folder as it was checked.
            for (const char* leftover :
                 {"批次01", "批次01.copy", "批次01.real", "批次01.gone", "b.kept"})
                fs::remove_all(parent / leftover);
            // The previous case may have left a link under the folder's name. remove_all deletes
            // the link and not what it points to, so a real directory can be made here.
            fs::create_directories(Folder);
            WriteFile(Folder + "a.jpg", std::string(1000, 'a'));
            WriteFile(Folder + "b.jpg", std::string(2000, 'b'));
            // Taken after the photos are written anew, since their times are part of what a later
            // comparison can see.
            const auto checked = SnapshotFolder(Folder);
            ASSERT_TRUE(checked);
            fs::remove(Archive);
            if (earlier) WriteFile(Archive, "OLD");
            // The change comes after the archive is written and rar still succeeds, so only the
            // comparison with the snapshot can fail the pack.
            Bench.Install("rar", {0, "", "printf NEW > \"$6\"; " + c.Change});

            PackStepRequest request;
            request.Folder = Folder;
            request.ProgramDir = Bench.ProgramDir();
            // A pointer to the snapshot, which therefore has to live until RunPackStep returns.
            request.Checked = &*checked;
            const PackStepResult result = RunPackStep(Counts(0, 0, 2), request);
            EXPECT_EQ(result.Outcome.Result, PackResult::Failed);
            EXPECT_EQ(result.Outcome.Reason,
                      c.FolderGone ? FolderMissingReason(Folder) : FolderChangedReason());
            // symlink_status doesn't follow links, so even a dangling link left at the archive's
            // path would count as an archive.
            if (earlier)
                EXPECT_EQ(ReadFile(Archive), "OLD");
            else
                EXPECT_FALSE(fs::exists(fs::symlink_status(Archive)));
            EXPECT_EQ(AsideCopies(Bench.Root()), std::vector<std::string>{});
        }
    }
    // Read once after the loop: at least one of the packs must have logged that it removed its
    // archive.
    const std::string lines = Log.Lines();
    EXPECT_NE(lines.find(LogLine("Folder " + Folder + " changed after its check; archive " +
                                 Archive + " removed")),
              std::string::npos)
        << lines;
}

}  // namespace
}  // namespace qolt
