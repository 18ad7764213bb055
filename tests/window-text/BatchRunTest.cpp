#include <filesystem>
#include <string>
#include <vector>

#include "BatchFixture.h"
#include "window-text/BatchSummary.h"
#include "window-text/RunOutcomeText.h"

namespace qolt::test {
namespace {

std::vector<std::string> NamesOf(const std::vector<BatchSite>& sites) {
    std::vector<std::string> names;
    for (const BatchSite& site : sites) names.push_back(site.Name);
    return names;
}

TEST_F(BatchTest, FindsEverySubfolderInNameOrderButHiddenOnesAndWhatAFixLeaves) {
    // The sites are made out of order, so the sorted result cannot come from the order of
    // creation.
    MakeSite("b考点", 1);
    MakeSite("a考点", 2);
    MakeSite("空考点", 0);
    MakeSite("b考点_修正", 1);
    MakeSite("b考点_修正2", 1);
    MakeSite("c考点_原始", 1);
    MakeSite(".cache", 1);
    WriteFile(Parent + "说明.txt", "x");

    const std::vector<BatchSite> sites = FindSites(Parent);
    // NTFS's order: "a" before "B", whatever the bytes say.
    EXPECT_EQ(NamesOf(sites), (std::vector<std::string>{"a考点", "b考点", "空考点"}));
    ASSERT_EQ(sites.size(), 3u);
    EXPECT_EQ(sites[0].Folder, Site("a考点"));
    // Two photos give 40000, so each counts 20000 bytes. The site without photos stays in the list
    // with 0, because another site has some.
    EXPECT_EQ(sites[0].PhotoBytes, 40000u);
    EXPECT_EQ(sites[2].PhotoBytes, 0u);
}

TEST_F(BatchTest, AFolderWithPhotosOfItsOwnOrNoSiteWithPhotosIsNoBatch) {
    struct Case {
        const char* Name;
        bool OwnPhoto;
        int SitePhotos;
    };
    // Each case has a single cause for the empty list: in the first the sites do have photos and
    // only the parent's own one stands in the way; in the second no photo exists anywhere.
    for (const Case& c : {Case{"own photo", true, 2}, Case{"sites without photos", false, 0}}) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(Utf8Path(Parent));
        MakeSite("第01考点", c.SitePhotos);
        // The upper-case extension must count as a photo too.
        if (c.OwnPhoto) WriteFile(Parent + "自己的.JPG", PadToSize(MakeJpeg({}), 20000));
        EXPECT_TRUE(FindSites(Parent).empty());
    }
}

TEST_F(BatchTest, DroppedFoldersAreSitesInNameOrderOnceEach) {
    MakeSite("第02考点", 1);
    MakeSite("第01考点", 1);
    WriteFile(Parent + "file.jpg", "x");
    // A repeated folder, a plain file and a path that does not exist are all dropped without an
    // error, which leaves two sites.
    const auto sites = SitesOf({Site("第02考点"), Parent + "file.jpg", Parent + "第01考点",
                                Site("第02考点"), Parent + "missing"});
    EXPECT_EQ(NamesOf(sites), (std::vector<std::string>{"第01考点", "第02考点"}));
}

TEST_F(BatchTest, QuestionNamesTheCount) {
    EXPECT_EQ(BatchQuestionText(12), "这个文件夹下有 12 个考点文件夹。要逐个检查并压包吗？");
}

// Every kind of site in one parent: each ends as its single run would, and the
// summary says so row by row.
TEST_F(BatchTest, MixedSitesEachRunAsTheirSingleRunInNameOrder) {
    InstallTools();
    MakeSite("第03考点", 0, 1);  // a warning only: packed
    MakeSite("第01考点", 3);
    // The counts are good photos, photos with a warning and failing photos: 2, 0 and 1 here give
    // the row of 3 photos, 1 failure and no warnings expected below.
    MakeSite("第02考点", 2, 0, 1);
    MakeSite("第04考点", 0);
    // This folder looks like the result of a fix, so it must neither become a fifth site nor get
    // an archive.
    MakeSite("第01考点_修正", 1);
    const std::vector<BatchSite> sites = FindSites(Parent);
    ASSERT_EQ(sites.size(), 4u);

    std::vector<std::string> ended;
    std::vector<size_t> progressSites;
    std::vector<size_t> starting;
    BatchRequest request = Request(sites);
    request.SiteStarting = [&](size_t site) { starting.push_back(site); };
    request.SiteEnded = [&](const SiteRun& run) { ended.push_back(run.Site.Name); };
    request.Progress = [&](const BatchProgress& progress) {
        EXPECT_EQ(progress.SiteCount, 4u);
        EXPECT_EQ(progress.SiteName, sites[progress.Site].Name);
        // Progress comes repeatedly for one site, so only a change of site is recorded. A jump
        // back to an earlier site would add an entry and fail the comparison below.
        if (progressSites.empty() || progressSites.back() != progress.Site)
            progressSites.push_back(progress.Site);
    };
    const BatchResult batch = RunBatch(request);

    EXPECT_EQ(ended, (std::vector<std::string>{"第01考点", "第02考点", "第03考点", "第04考点"}));
    EXPECT_EQ(starting, (std::vector<size_t>{0, 1, 2, 3}));
    EXPECT_EQ(progressSites, (std::vector<size_t>{0, 1, 2, 3}));
    EXPECT_FALSE(batch.Cancelled);
    EXPECT_EQ(batch.StopReason, "");
    ASSERT_EQ(batch.Runs.size(), 4u);

    const BatchSummary summary = SummariseBatch(batch);
    struct Row {
        const char* Site;
        int Photos, Failures, Warnings;
        bool Packed;
    };
    const Row expected[] = {{"第01考点", 3, 0, 0, true},
                            {"第02考点", 3, 1, 0, false},
                            {"第03考点", 1, 0, 1, true},
                            {"第04考点", 0, 0, 0, false}};
    ASSERT_EQ(summary.Rows.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].Site);
        const BatchRow& row = summary.Rows[i];
        EXPECT_EQ(row.Site, expected[i].Site);
        EXPECT_EQ(row.Photos, expected[i].Photos);
        EXPECT_EQ(row.Failures, expected[i].Failures);
        EXPECT_EQ(row.Warnings, expected[i].Warnings);
        EXPECT_EQ(row.Packed, expected[i].Packed);
        const std::string archive = Parent + expected[i].Site + ".uif";
        EXPECT_EQ(row.ArchivePath, expected[i].Packed ? archive : "");
        // Checked before the single run below, which can create the same archive itself and would
        // hide that the batch had not.
        EXPECT_EQ(std::filesystem::exists(Utf8Path(archive)), expected[i].Packed);

        // Byte for byte the report of the same folder run on its own.
        CheckAndPackRequest single;
        single.Folder = Site(expected[i].Site);
        single.ProgramDir = Bench.ProgramDir();
        EXPECT_EQ(ReportOf(batch.Runs[i].Result), ReportOf(CheckAndPack(single)));

        // The result's colour is the one its report gives the same words.
        MemoryReportView report;
        WriteReport(batch.Runs[i].Result.Session, batch.Runs[i].Result.Outcome, report);
        // The position of the result words in the report is used to look up the colour they were
        // written in.
        const size_t words = report.Text().find(PackedText(row.Packed));
        ASSERT_NE(words, std::string::npos);
        EXPECT_EQ(report.ColourAt(words), PackedColour(row.Packed));
    }
    // The fourth site failed too, but it has no photos to mend, so only the site with a failing
    // photo is offered.
    EXPECT_EQ(FixableSites(batch), std::vector<std::string>{Site("第02考点")});
    EXPECT_EQ(BatchReportSuggestion(batch), Bench.Root() + "2026年秋季_检查报告.txt");
    EXPECT_FALSE(std::filesystem::exists(Utf8Path(Parent + "第01考点_修正.uif")));
    EXPECT_EQ(TallyText(summary), "4 个考点：成功 2 个，失败 2 个");
    // The batch went through all its sites, so there is no early end to explain.
    EXPECT_EQ(BatchEndText(summary), "");
    EXPECT_EQ(BatchSummaryText(summary),
              "考点\t照片\t不合格\t警告\t结果\t压包文件\r\n"
              "第01考点\t3\t0\t0\t压包成功\t" +
                  Parent +
                  "第01考点.uif\r\n"
                  "第02考点\t3\t1\t0\t压包失败\t\r\n"
                  "第03考点\t1\t0\t1\t压包成功\t" +
                  Parent +
                  "第03考点.uif\r\n"
                  "第04考点\t0\t0\t0\t压包失败\t\r\n"
                  "4 个考点：成功 2 个，失败 2 个\r\n");

    // The saved file: the summary, then every site's report as it is.
    const std::string file = BatchReportFileText(batch, "");
    // The search for each report starts where the one before it ended, so the loop proves the
    // order of the parts as well as their presence.
    size_t at = file.find("4 个考点：成功 2 个，失败 2 个\r\n");
    ASSERT_NE(at, std::string::npos);
    for (size_t i = 0; i < 4; ++i) {
        const std::string part =
            "==== " + sites[i].Name + " ====\r\n" + ReportOf(batch.Runs[i].Result);
        const size_t found = file.find(part, at);
        EXPECT_NE(found, std::string::npos) << sites[i].Name;
        if (found != std::string::npos) at = found + part.size();
    }
}

// A reason that is the same for every site ends the batch with the first.
TEST_F(BatchTest, AReasonThatFailsEverySiteStopsTheBatchAfterTheFirst) {
    struct Case {
        const char* Name;
        bool Password;
        bool Archiver;
    };
    for (const Case& c : {Case{"no password", false, true}, Case{"no archiver", true, false}}) {
        SCOPED_TRACE(c.Name);
        // Removes the sites and archives of the case before, so that an old archive cannot affect
        // the checks.
        std::filesystem::remove_all(Utf8Path(Parent));
        InstallTools();
        if (!c.Archiver) std::filesystem::remove(Utf8Path(Bench.ToolPath("rar")));
        // Holds for one round of the loop only. Just one thing is missing in each case, either the
        // password or the archiver, so the reason can have no other cause.
        ScopedEnv password{
            ArchivePasswordVariable,
            c.Password ? std::optional<std::string>("k3j2c3o6f4l4e1q5m9x2al") : std::nullopt};
        for (const char* name : {"第01考点", "第02考点", "第03考点"}) MakeSite(name, 2);

        const BatchResult batch = RunBatch(Request(FindSites(Parent)));
        // The first site has to run, since its failure is what reveals the reason; the other two
        // are never started.
        ASSERT_EQ(batch.Runs.size(), 1u);
        const std::string reason = batch.Runs[0].Result.Outcome.Reason;
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(batch.StopReason, reason);
        EXPECT_FALSE(batch.Cancelled);
        EXPECT_FALSE(std::filesystem::exists(Utf8Path(Parent + "第02考点.uif")));
        const BatchSummary summary = SummariseBatch(batch);
        // The total counts the sites requested, not those run: of 3, one failed and 2 are left,
        // the number that the closing text gives.
        EXPECT_EQ(TallyText(summary), "3 个考点：成功 0 个，失败 1 个");
        EXPECT_EQ(BatchEndText(summary), "逐个压包已停止，这个原因会让每个考点都压包失败：" +
                                             reason + " 还有 2 个考点没有检查。");
    }
}

TEST_F(BatchTest, FailedPhotosOrAFailedToolRunOfOneSiteDoNotStopTheOthers) {
    // An archiver that ends with code 1 fails the site it ran for, but the same tool might succeed
    // for the next, so the batch must go on.
    Bench.Install("rar", {.ExitCode = 1});
    Bench.Install("unrar", {});
    MakeSite("第01考点", 1, 0, 1);
    MakeSite("第02考点", 1);
    MakeSite("第03考点", 1);
    const BatchResult batch = RunBatch(Request(FindSites(Parent)));
    EXPECT_EQ(batch.Runs.size(), 3u);
    EXPECT_EQ(batch.StopReason, "");
    EXPECT_EQ(batch.Runs[1].Result.Outcome.Result, PackResult::Failed);
    EXPECT_FALSE(FailsEverySite(batch.Runs[1].Result, Bench.ProgramDir()));
    // Failed photos are fixable; a failed tool run is not, however it shows.
    EXPECT_EQ(FixableSites(batch), std::vector<std::string>{Site("第01考点")});

    // A chosen site shows its report, then the reason in red as a single run does.
    MemoryReportView shown;
    WriteSiteReport(batch.Runs[1].Result, "/var/log/qolt.log", shown);
    const std::string report = ReportOf(batch.Runs[1].Result);
    const std::string reason = DescribeOutcome(batch.Runs[1].Result, "/var/log/qolt.log").Reason;
    ASSERT_FALSE(reason.empty());
    EXPECT_EQ(shown.Text().substr(0, report.size()), report);
    // The two extra bytes are the line break after the reason.
    EXPECT_EQ(shown.Text().substr(report.size(), reason.size() + 2), reason + "\r\n");
    // Looks at the first and the last byte of the reason, so a colour that covers only part of it
    // is noticed.
    EXPECT_EQ(shown.ColourAt(report.size()), ReportRed);
    EXPECT_EQ(shown.ColourAt(report.size() + reason.size() - 1), ReportRed);
}

TEST_F(BatchTest, ACancelBeforeASiteStartsEndsTheBatchThere) {
    InstallTools();
    MakeSite("第01考点", 1);
    MakeSite("第02考点", 1);
    CancelFlag cancel;
    BatchRequest request = Request(FindSites(Parent));
    request.Cancel = &cancel;
    // The request comes from the callback at the end of the first site, when its archive is
    // already complete. The batch must notice it before the second site starts, so one run is
    // recorded and its archive stays.
    request.SiteEnded = [&](const SiteRun&) { cancel.Request(); };
    const BatchResult batch = RunBatch(request);
    ASSERT_EQ(batch.Runs.size(), 1u);
    EXPECT_TRUE(batch.Cancelled);
    EXPECT_TRUE(std::filesystem::exists(Utf8Path(Parent + "第01考点.uif")));
    EXPECT_FALSE(std::filesystem::exists(Utf8Path(Parent + "第02考点.uif")));
    EXPECT_EQ(BatchEndText(SummariseBatch(batch)),
              "已取消：已完成的考点的压包文件都已保留。还有 1 个考点没有检查。");
}

}  // namespace
}  // namespace qolt::test
