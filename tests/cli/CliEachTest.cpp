// photopack-cli --each over a parent of exam sites, as a black box.

#include <gtest/gtest.h>

#include <filesystem>

#include "CliRun.h"
#include "JpegFixtures.h"
#include "PackerFixtures.h"
#include "check/ScanFolder.h"
#include "run-model/MemoryReportView.h"
#include "run-model/WriteReport.h"

namespace qolt {
namespace {

using test::MakeJpeg;
using test::MakePng;
using test::ProgramRun;
using test::RunProgram;
using test::RunSpec;
using test::ToolBench;
using test::Utf8Path;
using test::WithLineFeeds;
using test::WriteFile;

namespace fs = std::filesystem;

const std::string RealCli =
    std::string(QOLT_OUT_DIR) + PathDelim + "photopack-cli" + ExecutableSuffix;

// Good has one JPEG, Failing adds PNG bytes under a .jpg name, and Empty is a folder without
// photos.
enum class Site { Good, Failing, Empty };

struct EachCase {
    std::string Name;
    std::vector<Site> Sites;
    int RarExit;
    bool Password;
    // 0 needs every site packed. A failed check or an empty site gives 1; a failing rar or an
    // absent password gives 2, which outranks the 1 of a failed photo in the same run.
    int Expected;
    size_t Reported;  // sites whose report is printed
    std::string Tally;
};

class CliEachTest : public ::testing::Test {
  public:
    CliEachTest() {
        fs::copy_file(Utf8Path(RealCli), Utf8Path(Cli));
        Bench.Install("unrar", {});
        fs::create_directories(Utf8Path(Parent));
    }

    std::string MakeSite(const std::string& name, Site kind) {
        // The trailing delimiter is part of the returned path; SingleReport relies on a folder
        // path in this form.
        const std::string dir = Parent + name + PathDelim;
        fs::create_directories(Utf8Path(dir));
        if (kind != Site::Empty) WriteFile(dir + "考生001.jpg", MakeJpeg({}));
        if (kind == Site::Failing) WriteFile(dir + "考生002.jpg", MakePng());
        return dir;
    }

    ProgramRun Run(std::vector<std::string> args, bool password = true) {
        RunSpec request;
        request.Argv = {Cli};
        request.Argv.insert(request.Argv.end(), args.begin(), args.end());
        request.Env = {
            {"QOLT_ARCHIVE_PASSWORD",
             password ? std::optional<std::string>("k3j2c3o6f4l4e1q5m9x2al") : std::nullopt}};
        ProgramRun run = RunProgram(request);
        // Line endings are unified so that the expected strings can use a plain line feed on every
        // platform.
        run.Out = WithLineFeeds(run.Out);
        run.Err = WithLineFeeds(run.Err);
        return run;
    }

    // The site's report as the library writes it for its single run.
    static std::string SingleReport(const std::string& folder, PackResult result) {
        CheckSession session;
        const std::string dir = ScanFolder(session, folder);
        MemoryReportView view;
        // The archive lies beside the folder: dropping the last delimiter turns "X/" into "X", and
        // the name becomes "X.uif".
        PackOutcome outcome{result, dir.substr(0, dir.size() - 1) + ".uif", ""};
        if (result == PackResult::NotAttempted) outcome.ArchivePath.clear();
        WriteReport(session, outcome, view);
        std::string text = view.Text();
        // Each pass removes one carriage return, so the loop ends when no pair is left and the
        // text matches what Run returns.
        for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
        return text;
    }

    // Must stay the first member: Cli and Parent are initialised from it, in declaration order.
    ToolBench Bench;
    std::string Cli = Bench.ProgramDir() + "photopack-cli" + ExecutableSuffix;
    std::string Parent = Bench.Root() + "2026年秋季" + PathDelim;
};

TEST_F(CliEachTest, EachSitesReportThenTheSummaryOnStandardOutput) {
    Bench.Install("rar", {.ArchiveBytes = "RAR"});
    const std::string good = MakeSite("第01考点", Site::Good);
    const std::string failing = MakeSite("第02考点", Site::Failing);
    // This name gets no header, no table row and no place in the count of 2, although its photo is
    // good.
    MakeSite("第01考点_修正", Site::Good);
    const ProgramRun run = Run({"--each", Parent});
    EXPECT_EQ(run.Status, 1) << run.Err;
    const std::string archive = Parent + "第01考点.uif";
    // The failing site counts two photos and one failure, and its row ends in a tab because the
    // archive column is empty.
    EXPECT_EQ(run.Out, "==> 第01考点 <==\n" + SingleReport(good, PackResult::Succeeded) +
                           "==> 第02考点 <==\n" + SingleReport(failing, PackResult::NotAttempted) +
                           "\n考点\t照片\t不合格\t警告\t结果\t压包文件\n"
                           "第01考点\t1\t0\t0\t压包成功\t" +
                           archive +
                           "\n"
                           "第02考点\t2\t1\t0\t压包失败\t\n"
                           "2 个考点：成功 1 个，失败 1 个\n");
    EXPECT_TRUE(fs::exists(Utf8Path(archive)));
    EXPECT_FALSE(fs::exists(Utf8Path(Parent + "第01考点_修正.uif")));
}

TEST(CliEachStatus, EverySitePackedOrNot) {
    using S = Site;
    const std::vector<EachCase> cases = {
        {"all packed", {S::Good, S::Good}, 0, true, 0, 2, "2 个考点：成功 2 个，失败 0 个"},
        {"a failed photo", {S::Good, S::Failing}, 0, true, 1, 2, "2 个考点：成功 1 个，失败 1 个"},
        {"an empty site", {S::Empty, S::Good}, 0, true, 1, 2, "2 个考点：成功 1 个，失败 1 个"},
        {"a failed pack", {S::Good, S::Failing}, 9, true, 2, 2, "2 个考点：成功 0 个，失败 2 个"},
        {"no password stops",
         {S::Good, S::Good, S::Good},
         0,
         false,
         2,
         1,
         "3 个考点：成功 0 个，失败 1 个"},
    };
    for (const EachCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The fixture is abstract until TestBody exists. An empty one lets every row build its own
        // bench, so no archive or site carries over from the row before.
        struct Fresh : CliEachTest {
            void TestBody() override {}
        } bench;
        bench.Bench.Install("rar", {.ExitCode = c.RarExit, .ArchiveBytes = "RAR"});
        for (size_t i = 0; i < c.Sites.size(); ++i)
            bench.MakeSite("第0" + std::to_string(i + 1) + "考点", c.Sites[i]);
        const ProgramRun run = bench.Run({"--each", bench.Parent}, c.Password);
        EXPECT_EQ(run.Status, c.Expected) << run.Out << run.Err;
        size_t reported = 0;
        // Moving one past each match makes the search go on to the next header; the prefix fits
        // the names 第01考点 to 第03考点 made above.
        for (size_t at = 0; (at = run.Out.find("==> 第0", at)) != std::string::npos; ++at)
            ++reported;
        EXPECT_EQ(reported, c.Reported);
        // The line feeds on both sides require the tally to be a whole line.
        EXPECT_NE(run.Out.find("\n" + c.Tally + "\n"), std::string::npos) << run.Out;
    }
}

TEST_F(CliEachTest, AParentWithoutSitesOrWithWrongArgumentsPacksNothing) {
    Bench.Install("rar", {.ArchiveBytes = "RAR"});
    const std::string site = MakeSite("第01考点", Site::Good);
    struct Case {
        std::vector<std::string> Args;
        int Expected;
    };
    // A parent that yields no sites ends with 1, while a wrong set of arguments ends with 64.
    const Case cases[] = {
        {{"--each", site}, 1},  // a site itself: photos of its own
        {{"--each", Parent, site}, 64},
        {{"--each", "--fix", Parent}, 64},
        {{"--each"}, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Args));
        const ProgramRun run = Run(c.Args);
        EXPECT_EQ(run.Status, c.Expected) << run.Err;
        EXPECT_EQ(run.Out, "");
    }
    // Checked after all the cases, so a single start of rar in any of them fails the test.
    EXPECT_EQ(Bench.Calls("rar"), std::nullopt);
}

// Without --each the parent is one folder as ever, and the question is told.
TEST_F(CliEachTest, WithoutEachTheParentIsOneFolderAndTheSwitchIsNamed) {
    Bench.Install("rar", {.ArchiveBytes = "RAR"});
    MakeSite("第01考点", Site::Good);
    MakeSite("第02考点", Site::Good);
    const ProgramRun run = Run({Parent});
    EXPECT_EQ(run.Status, 1);
    // The photos lie one level down, so the parent itself is reported as a folder that was not
    // packed.
    EXPECT_EQ(run.Out, SingleReport(Parent, PackResult::NotAttempted));
    EXPECT_NE(run.Err.find("这个文件夹下有 2 个考点文件夹。要逐个检查并压包吗？加上 --each"),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(Bench.Calls("rar"), std::nullopt);
}

}  // namespace
}  // namespace qolt
