// cmake --install into a throwaway root, and the programs run from there.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "CliRun.h"
#include "InstallRoot.h"
#include "InstalledSmoke.h"
#include "JpegFixtures.h"
#include "TempDir.h"

namespace qolt {
namespace {

using test::CmakeInstall;
using test::InstallRoot;
using test::ProgramRun;
using test::ReadFile;
using test::RunProgram;
using test::RunSpec;
using test::WriteFile;

namespace fs = std::filesystem;

const std::string Password = "k3i7c2b8w2v7s1h0b7t5ol";

// Installs the build anew for each test, so a test may rename tools or add a password file without
// disturbing the others.
class Installed : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string message;
        // If the install fails, GoogleTest passes over the test body and shows the tool's output.
        ASSERT_TRUE(CmakeInstall(Root, message)) << message;
    }
    InstallRoot Root;
};

// Lists the files and links, relative to the root, that an install must produce. Anything added to
// the install rules has to be added here as well.
std::vector<std::string> ExpectedLayout() {
    std::vector<std::string> layout = {
        "usr/bin/photopack-cli",
        "usr/lib/photopack/bin/rar",
        "usr/lib/photopack/bin/unrar",
        "usr/lib/photopack/photopack-cli",
        "usr/lib/photopack/photopack-cli-fix",
        "usr/share/doc/photopack/README.deployment",
        "usr/share/man/man1/photopack-cli.1.gz",
    };
    // A build with the window program adds five files and eight icons to the seven above, twenty
    // in all.
    if (QOLT_WITH_APP) {
        layout.insert(layout.end(), {"usr/bin/photopack", "usr/lib/photopack/photopack",
                                     "usr/share/applications/photopack.desktop",
                                     "usr/share/icons/hicolor/scalable/apps/photopack.svg",
                                     "usr/share/man/man1/photopack.1.gz"});
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            // Size 16 gives "16x16", the directory name used by the hicolor theme.
            const std::string dim = std::to_string(size) + "x" + std::to_string(size);
            layout.push_back("usr/share/icons/hicolor/" + dim + "/apps/photopack.png");
        }
    }
    // Sorted as NonDirectoryEntries sorts, so the two lists can be compared as they are.
    std::sort(layout.begin(), layout.end());
    return layout;
}

TEST_F(Installed, LaysOutExactlyTheProgramDirectoryToolsLaunchersAndDesktopFiles) {
    // Lists from the root and not from usr, so a file that lands beside usr fails, as does one too
    // many or too few.
    EXPECT_EQ(test::NonDirectoryEntries(Root.Root()), ExpectedLayout());
}

TEST_F(Installed, ProgramsAndToolsAreExecutableFilesAndLaunchersRelativeSymlinksToThem) {
    std::vector<std::string> programs = {"photopack-cli"};
    if (QOLT_WITH_APP) programs.push_back("photopack");
    for (const std::string& program : programs) {
        const fs::path launcher = Root.Usr() / "bin" / program;
        ASSERT_TRUE(fs::is_symlink(launcher)) << launcher;
        // A relative target is resolved from the link's own directory, so the launcher still works
        // when the whole tree is moved or installed under another root.
        EXPECT_EQ(fs::read_symlink(launcher), fs::path("../lib/photopack") / program);
        // canonical follows the link and needs an existing target, so a dangling launcher fails
        // here.
        EXPECT_EQ(fs::canonical(launcher), fs::canonical(Root.ProgramDir() / program));
    }
    // The list now holds paths below the program directory: the launchers' targets, the fix
    // program and the two tools.
    programs.insert(programs.end(), {"photopack-cli-fix", "bin/rar", "bin/unrar"});
    for (const std::string& program : programs) {
        const fs::path path = Root.ProgramDir() / program;
        struct stat info {};
        // lstat does not follow links, so a symlink in place of a real program fails the regular
        // file check.
        ASSERT_EQ(lstat(path.c_str(), &info), 0) << path;
        EXPECT_TRUE(S_ISREG(info.st_mode)) << path;
        // The mask takes in the setuid, setgid and sticky bits as well, which have to be clear.
        EXPECT_EQ(info.st_mode & 07777, 0755u) << path;
    }
}

TEST_F(Installed, PrintsTheVersionThroughTheLauncher) {
    test::ExpectVersion(Root.Usr());
}

TEST_F(Installed, FixesThroughTheLauncher) {
    test::ExpectFixes(Root.Usr());
}

TEST_F(Installed, ChecksAndPacksWithThePasswordFromTheEnvironment) {
    test::ExpectChecksAndPacks(Root.Usr(), test::WithPassword(Password), Password);
}

// The file is found beside the real program, though it was started through the launcher.
TEST_F(Installed, ChecksAndPacksWithThePasswordFileInTheProgramDirectory) {
    const fs::path file = Root.ProgramDir() / "archive-password";
    // The file ends in a line feed that the expected password lacks, so the program has to leave
    // it out when reading.
    WriteFile(file, Password + "\n");
    // Comes to 0640: the owner and group can read the file, others cannot.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    test::ExpectChecksAndPacks(Root.Usr(), test::WithoutPassword(), Password);
}

TEST_F(Installed, WithoutAPasswordPacksNothingAndSaysWhy) {
    test::TempDir work;
    // The space and the Chinese characters in the name also try the launcher's handling of such
    // paths.
    const fs::path folder = work.Path() / "考场 02";
    fs::create_directories(folder);
    WriteFile(folder / "考生0001.jpg", test::MakeJpeg({}));
    RunSpec request;
    // Colour is turned off so that no escape sequences get between the words searched for below.
    request.Argv = {(Root.Usr() / "bin" / "photopack-cli").string(), "--color=never",
                    folder.string()};
    request.Env = test::WithoutPassword();
    const ProgramRun run = RunProgram(request);
    // The failure shows in three ways: exit status 2, the headline on standard output and the
    // reason on standard error, which has to name both the variable and the file that can supply a
    // password.
    EXPECT_EQ(run.Status, 2) << run.Out << run.Err;
    EXPECT_NE(run.Out.find("压包失败！"), std::string::npos) << run.Out;
    EXPECT_NE(run.Err.find("未设置压包密码"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("QOLT_ARCHIVE_PASSWORD"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("archive-password"), std::string::npos) << run.Err;
    // The archive would stand beside the folder and carry its name.
    EXPECT_FALSE(fs::exists(work.Path() / "考场 02.uif"));
}

// The real RAR for Linux goes in under the same names: whatever sits in bin/ is run.
TEST_F(Installed, RunsWhicheverUnrarSitsInTheToolsDirectory) {
    const fs::path unrar = Root.ToolsDir() / "unrar";
    const fs::path ours = Root.ToolsDir() / "unrar.ours";
    const fs::path calls = Root.Root() / "unrar-calls";
    // The installed tool has to move away first, because the script is written to the same path.
    fs::rename(unrar, ours);
    // "$*" joins the arguments with spaces, so each run adds one line to the log and counting line
    // feeds counts the runs.
    WriteFile(unrar, "#!/bin/sh\nprintf '%s\\n' \"$*\" >>'" + calls.string() + "'\nexec '" +
                         ours.string() + "' \"$@\"\n");
    // Comes to 0755, so that the program can start the script.
    fs::permissions(unrar, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    test::ExpectChecksAndPacks(Root.Usr(), test::WithPassword(Password), Password);
    // The pack step's test of the archive, then the three runs of the check above.
    const std::string log = ReadFile(calls);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4) << log;
    // rfind with position 0 matches only at the very start, so the first run logged has to be
    // unrar's test command, t.
    EXPECT_EQ(log.rfind("t ", 0), 0u) << log;
    EXPECT_NE(log.find("考场 01.uif"), std::string::npos) << log;
}

// Reads a desktop file with a single group into a map, failing the test on a second group, a line
// without an equals sign or a repeated key.
std::map<std::string, std::string> DesktopEntry(const fs::path& file) {
    std::map<std::string, std::string> keys;
    std::istringstream lines(ReadFile(file));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "[Desktop Entry]");
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        EXPECT_NE(line[0], '[') << "one group only: " << line;
        // Splits at the first equals sign, so a value may contain more of them: "Name[en]=Photo
        // Pack" gives the key "Name[en]".
        const size_t equals = line.find('=');
        EXPECT_NE(equals, std::string::npos) << line;
        // emplace does not replace an existing key; its second result is false for a duplicate,
        // which fails the test.
        EXPECT_TRUE(keys.emplace(line.substr(0, equals), line.substr(equals + 1)).second) << line;
    }
    return keys;
}

// A PNG's width and height from its IHDR chunk, big-endian at offsets 16 and 20.
std::pair<int, int> PngSize(const std::string& png) {
    EXPECT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    if (png.size() < 24) return {0, 0};
    auto be32 = [&](size_t at) {
        int value = 0;
        // The cast keeps bytes above 127 from turning negative where char is signed. The bytes 00
        // 00 01 00 give 0, 0, 1 and then 256.
        for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(png[at + i]);
        return value;
    };
    return {be32(16), be32(20)};
}

TEST_F(Installed, DesktopEntryStartsTheWindowProgramUnderItsChineseNameWithItsIcon) {
    // GTEST_SKIP leaves the test at once, so nothing below looks for files that this build does
    // not install.
    if (!QOLT_WITH_APP) GTEST_SKIP() << "built without the window program";
    const auto keys = DesktopEntry(Root.Usr() / "share/applications/photopack.desktop");
    // These keys must be present with these values; other keys in the file are allowed.
    const std::map<std::string, std::string> expected = {
        {"Type", "Application"},
        {"Name", "相片检查压包"},
        {"Name[en]", "Photo Pack"},
        {"Exec", "photopack"},
        {"TryExec", "photopack"},
        {"Icon", "photopack"},
        {"Terminal", "false"},
        {"Categories", "Office;"},
        {"GenericName", "检查并压缩批量导入的相片"},
    };
    for (const auto& [key, value] : expected) {
        // Fatal, because at() below would throw for a missing key.
        ASSERT_TRUE(keys.count(key)) << key;
        EXPECT_EQ(keys.at(key), value) << key;
    }
    // Exec is a bare name that the desktop looks up in PATH, so bin must hold a launcher called
    // the same.
    EXPECT_TRUE(fs::is_symlink(Root.Usr() / "bin" / keys.at("Exec")));
    // The validator is optional: on a machine without it the test rests on the checks above.
    if (fs::exists("/usr/bin/desktop-file-validate")) {
        RunSpec request;
        request.Argv = {"/usr/bin/desktop-file-validate",
                        (Root.Usr() / "share/applications/photopack.desktop").string()};
        const ProgramRun run = RunProgram(request);
        EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
        // Not even a hint: a second main category is one.
        EXPECT_EQ(run.Out + run.Err, "");
    }
}

TEST_F(Installed, IconsAreTheWindowsSvgAndPngsOfTheirDirectorysSize) {
    if (!QOLT_WITH_APP) GTEST_SKIP() << "built without the window program";
    const fs::path hicolor = Root.Usr() / "share/icons/hicolor";
    // The installed SVG has to equal the one in the source tree byte for byte.
    EXPECT_EQ(ReadFile(hicolor / "scalable/apps/photopack.svg"),
              ReadFile(fs::path(QOLT_SOURCE_DIR) / "src/app/photopack.svg"));
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string dim = std::to_string(size) + "x" + std::to_string(size);
        // The size is read from the PNG itself, so an icon put in the wrong directory is noticed:
        // the file in 48x48 must give (48, 48).
        EXPECT_EQ(PngSize(ReadFile(hicolor / dim / "apps/photopack.png")),
                  std::make_pair(size, size))
            << dim;
    }
}

TEST_F(Installed, ManPagesAreGzippedTroffWithThisVersion) {
    // Pairs each page's file name with the upper-case title its .TH line must carry.
    std::vector<std::pair<std::string, std::string>> pages = {{"photopack-cli", "PHOTOPACK-CLI"}};
    if (QOLT_WITH_APP) pages.emplace_back("photopack", "PHOTOPACK");
    for (const auto& [name, title] : pages) {
        RunSpec request;
        // -dc unpacks to standard output and leaves the installed file as it is; a page that is
        // not gzip gives a failing status.
        request.Argv = {"/bin/gzip", "-dc",
                        (Root.Usr() / "share/man/man1" / (name + ".1.gz")).string()};
        const ProgramRun run = RunProgram(request);
        ASSERT_EQ(run.Status, 0) << run.Err;
        // rfind at position 0 asks whether the page starts with this text.
        EXPECT_EQ(run.Out.rfind(".TH " + title + " 1 ", 0), 0u) << run.Out.substr(0, 80);
        EXPECT_NE(run.Out.find(std::string("photopack ") + PROJECT_VERSION), std::string::npos);
        // CMake fills in names between @ signs, so a remaining @ counts as one it missed. The
        // pages therefore may not use that character for anything else.
        EXPECT_EQ(run.Out.find('@'), std::string::npos) << "an unconfigured placeholder";
        // The doubled backslash is one in the page: troff writes the dash between name and summary
        // as \-.
        EXPECT_NE(run.Out.find(".SH NAME\n" + name + " \\- "), std::string::npos);
    }
}

// --fix is found wherever a reader of the page looks for what the program does.
TEST_F(Installed, ConsoleManPageNamesFixInSynopsisOptionsAndExitStatus) {
    RunSpec request;
    request.Argv = {"/bin/gzip", "-dc",
                    (Root.Usr() / "share/man/man1/photopack-cli.1.gz").string()};
    const ProgramRun run = RunProgram(request);
    ASSERT_EQ(run.Status, 0) << run.Err;
    // The texts are raw troff, compared before formatting, so a change of macros or line breaks in
    // the page has to be made here too.
    const struct {
        std::string Section, Text;
    } places[] = {
        {"SYNOPSIS", ".B \\-\\-fix\n.I FOLDER\n"},
        {"OPTIONS", ".BI \\-\\-fix \" FOLDER\"\n"},
        {"EXIT STATUS", "With\n.BR \\-\\-fix :\n"},
    };
    for (const auto& place : places) {
        // The line feed in front makes sure that a heading is matched and not a mention within a
        // line.
        const size_t start = run.Out.find("\n.SH " + place.Section + "\n");
        ASSERT_NE(start, std::string::npos) << place.Section;
        // Searching from start + 1 steps past the heading just found. For the last section end is
        // npos, and substr then runs to the end of the page.
        const size_t end = run.Out.find("\n.SH ", start + 1);
        const std::string section = run.Out.substr(start, end - start);
        EXPECT_NE(section.find(place.Text), std::string::npos) << place.Section << ":\n" << section;
    }
}

}  // namespace
}  // namespace qolt
