// The Debian package made by CPack from this build, read with dpkg-deb and installed
// by dpkg into a throwaway root with its own package database.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <sstream>

#include "CliRun.h"
#include "InstallRoot.h"
#include "InstalledSmoke.h"
#include "TempDir.h"

namespace qolt {
namespace {

using test::InstallRoot;
using test::ProgramRun;
using test::RunProgram;
using test::RunSpec;
using test::TempDir;
using test::WriteFile;

namespace fs = std::filesystem;

const std::string Password = "d8a8v7e6a2r2n7x9h0b8ty";
// The name CPack has to give the package; SetUp compares its output with this and then builds Deb
// from it.
const std::string DebName = std::string("photopack_") + PROJECT_VERSION + "_amd64.deb";

// Sets nothing but the argument list. A tool that needs a changed environment, as dpkg does below,
// gets a RunSpec of its own.
ProgramRun RunTool(const std::vector<std::string>& argv) {
    RunSpec request;
    request.Argv = argv;
    return RunProgram(request);
}

// Makes the package anew for each test, in that test's own directory. It needs a build tree at
// QOLT_BUILD_DIR that already holds CPackConfig.cmake.
class DebPackage : public ::testing::Test {
  protected:
    void SetUp() override {
        // -B sends the package to the temporary directory, so the listing below meets no package
        // from an earlier run.
        const ProgramRun run =
            RunTool({QOLT_CPACK, "--config", std::string(QOLT_BUILD_DIR) + "/CPackConfig.cmake",
                     "-G", "DEB", "-B", Out.Path().string()});
        // A fatal failure in SetUp makes GoogleTest pass over the test body, so no test goes on
        // without a package.
        ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
        for (const auto& entry : fs::directory_iterator(Out.Path())) {
            if (entry.path().extension() == ".deb") Debs.insert(entry.path().filename());
        }
        // The whole set is compared: a second .deb or another name fails just as a missing package
        // does.
        ASSERT_EQ(Debs, std::set<std::string>{DebName});
        Deb = (Out.Path() / DebName).string();
    }

    // Asks dpkg-deb for one control field and drops the line feeds at its end; those inside a
    // longer field stay.
    std::string Field(const std::string& name) const {
        const ProgramRun run = RunTool({"/usr/bin/dpkg-deb", "--field", Deb, name});
        EXPECT_EQ(run.Status, 0) << run.Err;
        // For "amd64\n" the last other character is at 4, so five characters are kept. With empty
        // output the search gives npos, npos + 1 wraps to 0, and the result is empty.
        return run.Out.substr(0, run.Out.find_last_not_of('\n') + 1);
    }

    // dpkg with its database under the throwaway root; never the machine's own. It
    // insists on finding ldconfig and start-stop-daemon, which an ordinary user's
    // PATH on Debian does not reach.
    ProgramRun Dpkg(const InstallRoot& root, const std::vector<std::string>& args) const {
        RunSpec request;
        // --force-not-root lets an ordinary user run this. --force-depends turns unmet
        // dependencies into warnings, which is needed because the empty database knows none of the
        // packages ours depends on. The log option keeps these runs out of the machine's log.
        request.Argv = {"/usr/bin/dpkg", "--root=" + root.Root().string(), "--log=/dev/null",
                        "--force-not-root", "--force-depends"};
        // The action and its operands follow the common options.
        request.Argv.insert(request.Argv.end(), args.begin(), args.end());
        const char* path = std::getenv("PATH");
        // The sbin directories come first, then the caller's PATH. If that is unset or empty,
        // /usr/bin:/bin takes its place, since a colon with nothing after it would mean the
        // current directory.
        request.Env["PATH"] =
            std::string("/usr/local/sbin:/usr/sbin:/sbin") +
            (path && *path ? std::string(":") + path : std::string(":/usr/bin:/bin"));
        return RunProgram(request);
    }

    // An empty package database under the root.
    static void CreateDatabase(const InstallRoot& root) {
        // Has to be done before the first Dpkg call on a root. The empty status file means that no
        // package is installed yet.
        const fs::path admin = root.Root() / "var/lib/dpkg";
        fs::create_directories(admin / "updates");
        fs::create_directories(admin / "info");
        WriteFile(admin / "status", "");
    }

    // Holds the package, so it has to last as long as Deb, a path inside it, is used.
    TempDir Out;
    std::set<std::string> Debs;
    std::string Deb;
};

// "a, b (>= 1) | c" as its alternatives with the versions dropped: {"a"}, {"b", "c"}.
std::set<std::set<std::string>> DependencyGroups(const std::string& depends) {
    // Sets inside a set make the order of groups and of alternatives irrelevant to a lookup. An
    // empty field gives no groups.
    std::set<std::set<std::string>> groups;
    std::istringstream items(depends);
    for (std::string item; std::getline(items, item, ',');) {
        std::set<std::string> group;
        std::istringstream alternatives(item);
        for (std::string alternative; std::getline(alternatives, alternative, '|');) {
            std::istringstream words(alternative);
            std::string name;
            // Reading one word skips the space after the comma and stops before the version: " b
            // (>= 1) " gives "b".
            words >> name;
            group.insert(name);
        }
        groups.insert(group);
    }
    return groups;
}

TEST_F(DebPackage, ControlNamesThePackageVersionArchitectureAndRuntimeDependencies) {
    EXPECT_EQ(Field("Package"), "photopack");
    EXPECT_EQ(Field("Version"), PROJECT_VERSION);
    EXPECT_EQ(Field("Architecture"), "amd64");
    EXPECT_NE(Field("Maintainer"), "");
    EXPECT_NE(Field("Description").find("检查并压缩批量导入的相片"), std::string::npos);

    const auto groups = DependencyGroups(Field("Depends"));
    // Each group has to be matched whole but the package may depend on more. The two fonts form
    // one group, so a dependency on just one of them would not satisfy it.
    std::vector<std::set<std::string>> required = {{"libjpeg62-turbo"}, {"libssl3"}, {"zlib1g"}};
    if (QOLT_WITH_APP) {
        required.insert(required.end(), {{"libqt6widgets6"},
                                         {"libqt6gui6"},
                                         {"libqt6core6"},
                                         {"libqt6svg6"},
                                         {"fonts-noto-cjk", "fonts-wqy-zenhei"}});
    }
    for (const auto& group : required)
        EXPECT_TRUE(groups.count(group)) << *group.begin() << " in " << Field("Depends");
}

TEST_F(DebPackage, DataIsOwnedByRootAndLaidOutAsCmakeInstallDoes) {
    const ProgramRun contents = RunTool({"/usr/bin/dpkg-deb", "--contents", Deb});
    ASSERT_EQ(contents.Status, 0) << contents.Err;
    std::istringstream lines(contents.Out);
    std::vector<std::string> packaged;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string mode, owner, size, date, time, path;
        // A row has the mode, owner/group, size, date, time and path. Reading by words also drops
        // the " -> target" of a symlink, and it relies on packaged paths having no spaces.
        fields >> mode >> owner >> size >> date >> time >> path;
        EXPECT_EQ(owner, "root/root") << line;
        // Directories are left out, as NonDirectoryEntries does, and the leading "./" is cut:
        // "./usr/bin/photopack-cli" becomes "usr/bin/photopack-cli".
        if (mode[0] != 'd') packaged.push_back(path.substr(path.rfind("./", 0) == 0 ? 2 : 0));
    }
    // NonDirectoryEntries returns a sorted list, and vectors are equal only if their order agrees
    // too.
    std::sort(packaged.begin(), packaged.end());

    InstallRoot installed;
    std::string message;
    ASSERT_TRUE(test::CmakeInstall(installed, message)) << message;
    EXPECT_EQ(packaged, test::NonDirectoryEntries(installed.Root()));
}

TEST_F(DebPackage, InstallsIntoAThrowawayRootRunsFromThereAndRemovesCleanly) {
    InstallRoot root;
    // dpkg needs its database in place before the install.
    CreateDatabase(root);
    const ProgramRun installed = Dpkg(root, {"--install", Deb});
    ASSERT_EQ(installed.Status, 0) << installed.Out << installed.Err;
    test::ExpectVersion(root.Usr());
    test::ExpectChecksAndPacks(root.Usr(), test::WithPassword(Password), Password);
    test::ExpectFixes(root.Usr());
    // dpkg did not install this file and so does not remove it with the package. From here on it
    // is the only source of the password, as the next check runs without one in the environment.
    const fs::path passwordFile = root.ProgramDir() / "archive-password";
    WriteFile(passwordFile, Password + "\n");
    test::ExpectChecksAndPacks(root.Usr(), test::WithoutPassword(), Password);

    const ProgramRun removed = Dpkg(root, {"--remove", "photopack"});
    ASSERT_EQ(removed.Status, 0) << removed.Out << removed.Err;
    // Only the administrator's password file stays, as the deployment notes say.
    EXPECT_EQ(test::NonDirectoryEntries(root.Usr()),
              std::vector<std::string>{"lib/photopack/archive-password"});
    // The file is taken away first, so that anything still listed after the purge would be the
    // package's own.
    fs::remove(passwordFile);
    const ProgramRun purged = Dpkg(root, {"--purge", "photopack"});
    EXPECT_EQ(purged.Status, 0) << purged.Out << purged.Err;
    EXPECT_EQ(test::NonDirectoryEntries(root.Usr()), std::vector<std::string>{});
}

// The deployment notes' way to the real RAR for Linux: divert ours, drop the others in;
// installing the package again (an upgrade) leaves them in place and they are run.
TEST_F(DebPackage, DivertedToolsStayInPlaceOverAReinstallAndAreTheOnesRun) {
    InstallRoot root;
    CreateDatabase(root);
    ASSERT_EQ(Dpkg(root, {"--install", Deb}).Status, 0);
    const fs::path calls = root.Root() / "tool-calls";
    for (const std::string tool : {"rar", "unrar"}) {
        const std::string path = "/usr/lib/photopack/bin/" + tool;
        // --rename moves our tool to the .photopack name, and the diversion is recorded in the
        // root's database, where the later install finds it. --local ties it to no package, so it
        // holds for photopack's own files too. The path is given as seen from inside the root.
        const ProgramRun diverted =
            RunTool({"/usr/bin/dpkg-divert", "--root=" + root.Root().string(), "--local",
                     "--rename", "--divert", path + ".photopack", "--add", path});
        ASSERT_EQ(diverted.Status, 0) << diverted.Out << diverted.Err;
        // Stand-ins for the real programs: they log their run, then hand over to ours.
        const fs::path dropped = root.ToolsDir() / tool;
        // exec replaces the shell, so the caller gets our tool's own exit status, and "$@" hands
        // on arguments with spaces unbroken.
        WriteFile(dropped, "#!/bin/sh\necho " + tool + " >>'" + calls.string() + "'\nexec '" +
                               dropped.string() + ".photopack' \"$@\"\n");
        // Comes to 0755; without the execute bits the program could not start the script.
        fs::permissions(dropped, fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    }
    const std::string before = test::ReadFile(root.ToolsDir() / "rar");

    const ProgramRun reinstalled = Dpkg(root, {"--install", Deb});
    ASSERT_EQ(reinstalled.Status, 0) << reinstalled.Out << reinstalled.Err;
    EXPECT_EQ(test::ReadFile(root.ToolsDir() / "rar"), before);
    EXPECT_TRUE(fs::is_regular_file(root.ToolsDir() / "rar.photopack"));
    EXPECT_TRUE(fs::is_regular_file(root.ToolsDir() / "unrar.photopack"));

    // The log is compared whole afterwards, so it must hold the calls of this one check and
    // nothing else: one rar and four unrar.
    test::ExpectChecksAndPacks(root.Usr(), test::WithPassword(Password), Password);
    // The pack step's archiver and test, then the three unrar runs of the check above.
    EXPECT_EQ(test::ReadFile(calls), "rar\nunrar\nunrar\nunrar\nunrar\n");
}

}  // namespace
}  // namespace qolt
