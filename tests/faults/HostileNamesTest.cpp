// Names built to break command lines and shells, through the whole run with
// the real tools: the check and the report show them, the archive holds
// exactly the folder's files under those names, opens with our password only,
// and nothing outside the folder is touched.
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "ArchiveName.h"
#include "FaultSupport.h"
#include "JpegFixtures.h"
#include "PackerFixtures.h"
#include "TempDir.h"
#include "check/ScanFolder.h"
#include "packer/FinishRun.h"
#include "platform/Text.h"
#include "run-model/CheckSession.h"
#include "run-model/MemoryReportView.h"
#include "run-model/ReportBlocks.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Photos with hostile names; the one of the wrong proportion earns a warning,
// so that its name also goes through the report.
const std::map<std::string, test::JpegSpec> Photos = {
    {"with  two spaces.jpg", {}},
    {"\"quoted\".jpg", {}},
    {"-hpinjected.jpg", {}},
    {"--help.jpg", {}},
    {"-r -ep1 .jpg", {}},
    {"new\nline.jpg", {}},
    {"star*.jpg", {}},
    {"what?.jpg", {}},
    {"`touch pwned`$(touch pwned).jpg", {}},
    {"not utf-8 \xff\xfe\xc3.jpg", {}},
    {"考生 \"证件\".JPG", {}},
    // Terminal controls: only what is shown on a console is made safe, never what is packed.
    {"esc \x1b[2J\x1b]0;pwned\a.jpg", {}},
    {"bidi \xe2\x80\xae"
     "gpj.exe.jpg",
     {}},
    {"c1 \xc2\x9b"
     "31m \x7f.jpg",
     {}},
    {"-warned.jpg", {480, 640, false, 75}},
};

struct FolderCase {
    const char* Label;
    std::string Parent;  // made hostile too
    std::string Folder;
};

void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.Label;
}

class HostileNames : public ::testing::TestWithParam<FolderCase> {};

TEST_P(HostileNames, PackOnlyTheFolderUnderItsOwnNames) {
    TempDir root;
    const fs::path parent = root.Path() / GetParam().Parent;
    const fs::path folder = parent / GetParam().Folder;
    fs::create_directories(folder);
    std::map<std::string, std::string> packed;
    for (const auto& [name, shape] : Photos) {
        const std::string bytes = test::MakeJpeg(shape);
        test::WriteFile(folder / name, bytes);
        packed[ArchiveName(name)] = bytes;
    }
    // Decoys a wildcard or a split argument would pick up.
    for (const char* decoy : {"aXb", "a", "b", "-r", "x", "x y", "batchZ"}) {
        fs::create_directories(parent / decoy);
        test::WriteFile(parent / decoy / "decoy.jpg", test::MakeJpeg({}));
    }
    const bool pwnedBefore = fs::exists("/pwned") || fs::exists(root.Path() / "pwned");
    const fs::path program = test::MakeProgramDir(root.Path());
    const auto before = test::Snapshot(root.Path());

    test::Watchdog watchdog(300);
    test::ScopedEnv password("QOLT_ARCHIVE_PASSWORD", std::string(test::TestPassword));
    CheckSession session;
    const std::string dir = ScanFolder(session, folder.string());
    EXPECT_EQ(session.FailCount, 0);
    EXPECT_EQ(session.WarnCount, 1);
    EXPECT_EQ(session.PassCount, static_cast<int>(packed.size()) - 1);
    EXPECT_NE(BlockText(session, CheckVerdict::Warned).find("1) -warned.jpg   "),
              std::string::npos);
    MemoryReportView view;
    const PackOutcome outcome = FinishRun(session, dir, view, program.string() + "/");
    const std::string report = view.Text();

    EXPECT_EQ(outcome.Result, PackResult::Succeeded) << report;
    const fs::path archive = folder.string() + ".uif";
    EXPECT_EQ(outcome.ArchivePath, archive.string());
    EXPECT_NE(report.find("-warned.jpg"), std::string::npos) << report;
    EXPECT_NE(report.find("压包成功！"), std::string::npos) << report;

    const auto entries = test::ArchiveEntries(archive, test::TestPassword);
    ASSERT_TRUE(entries.has_value()) << "our reader cannot open the archive";
    std::map<std::string, std::string> got(entries->begin(), entries->end());
    EXPECT_EQ(entries->size(), got.size()) << "a name stored twice";
    EXPECT_EQ(got, packed);
    EXPECT_FALSE(test::ArchiveEntries(archive, "").has_value()) << "headers not encrypted";
    EXPECT_FALSE(test::ArchiveEntries(archive, "injected").has_value())
        << "opens with a password taken from a file name";

    auto after = test::Snapshot(root.Path());
    after.erase(fs::path(archive).lexically_relative(root.Path()).string());
    EXPECT_EQ(after, before) << "something outside the archive changed";
    if (!pwnedBefore) {
        EXPECT_FALSE(fs::exists("/pwned")) << "a name ran through a shell";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, HostileNames,
    ::testing::Values(FolderCase{"Plain", "parent", "batch"},
                      FolderCase{"LeadingDashes", "-r", "-hpx -ep1"},
                      FolderCase{"QuotesAndSpaces", "x y", "\" a \"b\" \""},
                      FolderCase{"Wildcards", "a", "a*b?"}, FolderCase{"Newline", "x", "batch\nZ"},
                      FolderCase{"NotUtf8", "\xff\xfe parent", "batch \xc3\x28\xa0"},
                      FolderCase{"Everything", "-\"*? \n\xff", "--\"all\" *?\n\xfe"},
                      FolderCase{"TerminalControls", "\x1b]52;c;eA==\a",
                                 "\xe2\x81\xa6批次\x1b[2J\xc2\x9b"}),
    [](const auto& info) { return std::string(info.param.Label); });

}  // namespace
}  // namespace qolt
