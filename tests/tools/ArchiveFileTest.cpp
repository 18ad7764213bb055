// The archive file itself: made without a name until complete, so that long
// folder names work and nothing is left after SIGKILL, and readable by no
// other user.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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

const std::string kPassword = "-hpf1le-m0de-and-name";

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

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
    std::string chinese;
    while (chinese.size() < 249) chinese += "照";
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
    const mode_t saved = umask(022);
    for (const Case& c : {Case{022, 0640}, Case{000, 0640}, Case{027, 0640}, Case{077, 0600}}) {
        for (bool replacing : {false, true}) {
            fs::remove(archive);
            if (replacing) {
                test::WriteFile(archive, "an older archive");
                chmod(archive.c_str(), 0666);
            }
            umask(c.Umask);
            const ToolResult r = RunTool(
                {test::RarPath(), "a", kPassword, "-ep", archive.string(), folder.string() + "/"});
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
    for (int i = 0; i < 3000; ++i)
        test::WriteFile(folder / ("p" + std::to_string(i) + ".jpg"), "small photo");
    test::RunningTool rar({test::RarPath(), "a", kPassword, "-ep", (tmp.Path() / "in.uif").string(),
                           folder.string() + "/"});
    ASSERT_TRUE(rar.ReadUntil("Adding"));
    // Blocked on its full output pipe, mid-archive: the archive is open but has no name.
    bool openUnnamed = false;
    const fs::path fds = "/proc/" + std::to_string(rar.ProcessId()) + "/fd";
    for (int i = 0; i < 500 && !openUnnamed; ++i) {
        std::error_code ec;
        for (const auto& fd : fs::directory_iterator(fds, ec)) {
            const std::string target = fs::read_symlink(fd.path(), ec).string();
            if (target.rfind(tmp.Path().string() + "/", 0) == 0 &&
                target.find("(deleted)") != std::string::npos)
                openUnnamed = true;
        }
        if (!openUnnamed) usleep(10000);
    }
    EXPECT_TRUE(openUnnamed);
    EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"in"});
    rar.Signal(SIGKILL);
    const ToolResult end = rar.Finish();
    EXPECT_EQ(end.Signal, SIGKILL);
    EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"in"});
}

TEST(ArchiveFile, AShortHiddenNameWhereUnnamedFilesCannotBeMade) {
    test::TempDir tmp;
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
                fs::remove(target);
            } else {
                file.Discard();
                EXPECT_TRUE(Names(tmp.Path()).empty());
            }
        }
    }
}

}  // namespace
}  // namespace qolt
