// A folder of exam sites in the Win32 window: the question, the batch on the
// worker under one progress line, the summary in the report's place read back
// from its ListView (texts, and the result's colour as painted), each row's
// report as the mouse chooses it, 保存报告…, 修正照片…, a cancel by the mouse,
// and a reason that would fail every site.
#include <windows.h>

#include <commctrl.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "JpegFixtures.h"
#include "PackerFixtures.h"
#include "WinTempDir.h"
#include "WindowTestSupport.h"
#include "app-win32/BatchView.h"
#include "app-win32/MainWindow.h"
#include "app-win32/RichEditReportView.h"
#include "app-win32/resource.h"
#include "fix/ReportFile.h"
#include "platform/WidePath_win.h"
#include "run-front/BatchSummary.h"
#include "run-front/RunOutcomeText.h"
#include "run-model/MemoryReportView.h"
#include "run-model/WriteReport.h"

namespace qolt {
namespace {

using namespace wintest;

bool Exists(const std::string& path) {
    return GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

int RowCount(HWND list) {
    return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
}

std::vector<std::string> ListedCells(HWND list, int row) {
    std::vector<std::string> cells;
    for (int column = 0; column < 6; ++column) {
        wchar_t text[512] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 512;
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
        cells.push_back(FromWide(text));
    }
    return cells;
}

// A cell's rectangle in the list's client area.
RECT CellRect(HWND list, int row, int column) {
    RECT cell{};
    cell.top = column;
    cell.left = LVIR_LABEL;
    SendMessageW(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&cell));
    return cell;
}

// Pixels of the cell's ink, as the list paints itself into a bitmap, by the
// colour they lean to.
struct Ink {
    int Blue = 0, Red = 0, Green = 0, Dark = 0;
};

Ink InkIn(HWND list, const RECT& cell) {
    RECT client;
    GetClientRect(list, &client);
    BITMAPINFO info{};
    info.bmiHeader = {
        sizeof(BITMAPINFOHEADER), client.right, -client.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    GdiFlush();
    Ink ink;
    const auto* pixels = static_cast<const uint32_t*>(bits);
    for (LONG y = std::max(0L, cell.top); y < std::min(cell.bottom, client.bottom); ++y)
        for (LONG x = std::max(0L, cell.left); x < std::min(cell.right, client.right); ++x) {
            const uint32_t pixel = pixels[y * client.right + x];
            const int r = (pixel >> 16) & 255, g = (pixel >> 8) & 255, b = pixel & 255;
            if (b > 150 && r < 110 && g < 110) ++ink.Blue;
            if (r > 150 && g < 110 && b < 110) ++ink.Red;
            if (g > 90 && r < 90 && b < 90) ++ink.Green;
            if (r < 90 && g < 90 && b < 90) ++ink.Dark;
        }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return ink;
}

// The report and what follows it, as the window shows them after the folder's own run.
MemoryReportView SingleRunShown(const std::string& folder, const std::string& programDir) {
    CheckAndPackRequest single;
    single.Folder = folder;
    single.ProgramDir = programDir;
    const CheckAndPackResult result = CheckAndPack(single);
    MemoryReportView view;
    WriteReport(result.Session, result.Outcome, view);
    const RunOutcomeText outcome = DescribeOutcome(result, "");
    if (!outcome.Reason.empty()) {
        const size_t start = view.Text().size();
        view.AddLine(outcome.Reason);
        view.ColourRange(start, outcome.Reason.size(), ReportRed);
    }
    for (const std::string& notice : outcome.Notices) view.AddLine(notice);
    return view;
}

class Win32Batch : public Win32Window {
  protected:
    Win32Batch() { MakeWinDirectory(Parent); }

    // good photos that pass, wide ones that only warn, and files that fail.
    std::string MakeSite(const std::string& name, int good, int wide = 0, int bad = 0) {
        const std::string folder = Parent + "\\" + name;
        MakeWinDirectory(folder);
        for (int i = 0; i < good; ++i)
            WriteWinFile(folder + "\\考生" + std::to_string(i) + ".jpg", MakeJpeg({390, 567}));
        for (int i = 0; i < wide; ++i)
            WriteWinFile(folder + "\\宽" + std::to_string(i) + ".jpg", MakeJpeg({480, 640}));
        for (int i = 0; i < bad; ++i)
            WriteWinFile(folder + "\\假照片" + std::to_string(i) + ".jpg", "not a jpeg at all");
        return folder;
    }

    std::unique_ptr<MainWindow> Open(WindowSeams seams = {}) {
        seams.BatchEnded = [this] { ++BatchesEnded; };
        seams.BatchFixEnded = [this] { ++FixesEnded; };
        auto window = Win32Window::Open(std::move(seams));
        // Shown, so that a mouse can reach its controls.
        ShowWindow(window->Form1, SW_SHOWNOACTIVATE);
        return window;
    }

    // Chooses the parent with 浏览 and answers the question with yes.
    void RunParent(MainWindow& window) {
        Question.Answers.push_back(true);
        Picker.Answer = Parent;
        const int before = BatchesEnded;
        Click(window, IDC_BUTTON1);
        ASSERT_TRUE(PumpUntil([&] { return BatchesEnded > before; }));
    }

    // Chooses a row with a click at its first cell, as a mouse would.
    static void ChooseRow(const MainWindow& window, int row) {
        const HWND list = window.Summary().Sites;
        RECT cell = CellRect(list, row, 0);
        POINT at{cell.left + 8, (cell.top + cell.bottom) / 2};
        MapWindowPoints(list, window.Form1, &at, 1);
        ASSERT_EQ(ClickAt(window.Form1, at), list) << "row " << row << " is not where a mouse is";
        ASSERT_TRUE(PumpUntil([&] { return window.Summary().ChosenRow() == row; }));
    }

    std::string Parent = Photos / "2026年秋季";
    int BatchesEnded = 0;
    int FixesEnded = 0;
};

TEST_F(Win32Batch, MixedSitesGiveTheirRowsTallyAndArchivesAndEachRowItsSitesOwnReport) {
    MakeSite("第03考点", 1, 1);  // a warning only: packed
    MakeSite("第01考点", 2);
    MakeSite("第02考点", 1, 0, 1);
    MakeSite("第04考点", 0);
    MakeSite("第01考点_修正", 1);  // what a fix left: no site
    MakeSite(".隐藏", 1);
    WriteWinFile(Parent + "\\说明.txt", "not a photo, and not in the parent's way");
    const auto window = Open();
    RunParent(*window);

    ASSERT_EQ(Question.Asked.size(), 1u);
    EXPECT_EQ(Question.Asked[0].second, "这个文件夹下有 4 个考点文件夹。要逐个检查并压包吗？");
    EXPECT_TRUE(Box.Shown.empty()) << Box.Shown.front().second;
    const BatchView& summary = window->Summary();
    ASSERT_TRUE(summary.IsShown());
    EXPECT_FALSE(Shown(window->RichEdit1));
    EXPECT_EQ(WindowTextUtf8(summary.Tally), "4 个考点：成功 2 个，失败 2 个");
    const std::string archive1 = Parent + "\\第01考点.uif", archive3 = Parent + "\\第03考点.uif";
    const std::vector<std::vector<std::string>> rows = {
        {"第01考点", "2", "0", "0", "压包成功", archive1},
        {"第02考点", "2", "1", "0", "压包失败", ""},
        {"第03考点", "2", "0", "1", "压包成功", archive3},
        {"第04考点", "0", "0", "0", "压包失败", ""},
    };
    ASSERT_EQ(RowCount(summary.Sites), 4);
    for (int row = 0; row < 4; ++row) EXPECT_EQ(ListedCells(summary.Sites, row), rows[row]);
    EXPECT_TRUE(Exists(archive1));
    EXPECT_TRUE(Exists(archive3));
    for (const char* none : {"第02考点.uif", "第04考点.uif", "第01考点_修正.uif", ".隐藏.uif"})
        EXPECT_FALSE(Exists(Parent + "\\" + none)) << none;

    // The result as painted: the report's blue for 压包成功, its red for 压包失败.
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        const bool packed = rows[row][4] == "压包成功";
        const Ink ink = InkIn(summary.Sites, CellRect(summary.Sites, row, 4));
        EXPECT_GT(packed ? ink.Blue : ink.Red, 10);
        EXPECT_EQ(packed ? ink.Red : ink.Blue, 0);
        EXPECT_EQ(ink.Green, 0);
        EXPECT_EQ(ink.Dark, 0) << "the result is not in its colour";
        // The site's name beside it is in the plain text colour.
        EXPECT_GT(InkIn(summary.Sites, CellRect(summary.Sites, row, 0)).Dark, 10);
    }

    // Each row, chosen with the mouse, shows its site's report as its own run does.
    EXPECT_EQ(summary.ChosenRow(), 0);
    for (int row : {1, 3, 0, 2}) {
        SCOPED_TRACE(rows[row][0]);
        ChooseRow(*window, row);
        const MemoryReportView single = SingleRunShown(Parent + "\\" + rows[row][0], ProgramDir);
        EXPECT_EQ(RichEditText(summary.SiteReport), single.Text());
        EXPECT_EQ(summary.Report().Text(), single.Text());
        ExpectSameColours(summary.SiteReport, single);
    }
}

TEST_F(Win32Batch, TheSummarysMenuSavesEveryReportInOneFileAndFixesTheFailedSites) {
    MakeSite("第01考点", 1);
    MakeSite("第02考点", 1, 0, 1);
    MakeSite("第03考点", 0, 1, 1);
    std::vector<std::string> suggested;
    std::optional<std::string> savePath;
    WindowSeams seams;
    seams.ChooseSavePath = [&](HWND, const std::string& start) {
        suggested.push_back(start);
        return savePath;
    };
    const auto window = Open(std::move(seams));
    RunParent(*window);
    const BatchView& summary = window->Summary();
    const auto menu = [&](HWND over) {
        HMENU made = window->MakeBatchMenu(over);
        std::vector<std::string> items = MenuItems(made);
        DestroyMenu(made);
        return items;
    };
    EXPECT_EQ(menu(summary.Sites), (std::vector<std::string>{"修正照片…", "保存报告…"}));
    EXPECT_EQ(menu(summary.SiteReport),
              (std::vector<std::string>{"复制 (grey)", "全选", "-", "修正照片…", "保存报告…"}));

    // Saved beside the parent: the summary, then every site's report.
    Command(*window, IDM_BATCHSAVE);
    ASSERT_EQ(suggested.size(), 1u);
    EXPECT_EQ(suggested[0], Photos / "2026年秋季_检查报告.txt");
    savePath = Program / "汇总.txt";
    Command(*window, IDM_BATCHSAVE);
    const std::string saved = ReadWholeFile(*savePath);
    EXPECT_EQ(saved, ReportFileText(BatchReportFileText(summary.Batch(), "")));
    EXPECT_EQ(saved.rfind("考点\t照片\t不合格\t警告\t结果\t压包文件\r\n", 0), 0u) << saved;
    for (int row = 0; row < 3; ++row) {
        ChooseRow(*window, row);
        const std::string site = "==== 第0" + std::to_string(row + 1) + "考点 ====\r\n";
        EXPECT_NE(saved.find(site + summary.Report().Text()), std::string::npos) << site;
    }
    EXPECT_TRUE(Box.Shown.empty());
    // Not into a site, whose next check would count it as a failing photo.
    savePath = Parent + "\\第02考点\\汇总.txt";
    Command(*window, IDM_BATCHSAVE);
    EXPECT_FALSE(Exists(*savePath));
    ASSERT_EQ(Box.Shown.size(), 1u);
    EXPECT_EQ(Box.Shown[0].second,
              "报告不能保存在照片文件夹中：下次检查会把它当作不合格的照片。请选择别的文件夹。");
    Box.Shown.clear();

    // The fix: each failed site into its own copy, the packed one left alone.
    Command(*window, IDM_BATCHFIX);
    EXPECT_TRUE(window->IsRunning());
    EXPECT_TRUE(Shown(window->CancelButton));
    // While it runs the menu offers nothing that would start another or save.
    EXPECT_EQ(menu(summary.Sites), std::vector<std::string>{});
    EXPECT_EQ(menu(summary.SiteReport), (std::vector<std::string>{"复制 (grey)", "全选"}));
    ASSERT_TRUE(PumpUntil([&] { return FixesEnded == 1; }));
    EXPECT_TRUE(Exists(Parent + "\\第02考点_修正\\考生0.jpg"));
    EXPECT_TRUE(Exists(Parent + "\\第03考点_修正\\宽0.jpg"));
    EXPECT_FALSE(Exists(Parent + "\\第01考点_修正"));
    EXPECT_EQ(ReadWholeFile(Parent + "\\第02考点\\假照片0.jpg"), "not a jpeg at all");
    ASSERT_EQ(Box.Shown.size(), 1u);
    const std::string& fixed = Box.Shown[0].second;
    EXPECT_TRUE(fixed.starts_with("已修正 0 张，原样复制 1 张，无法修正 1 张。")) << fixed;
    EXPECT_NE(fixed.find("第03考点_修正"), std::string::npos) << fixed;
    // The summary stays, still choosable.
    EXPECT_TRUE(summary.IsShown());
    EXPECT_FALSE(Shown(window->CancelButton));
    ChooseRow(*window, 1);
}

// Resized, the summary keeps to the report's place: the tally, the list and the
// chosen site's report fill it, each where a mouse finds it, a row is still
// chosen by a click, and the archive's column reaches the list's edge.
TEST_F(Win32Batch, ResizedTheSummaryFollowsTheReportsPlaceAndStillTakesTheMouse) {
    MakeSite("第01考点", 1);
    MakeSite("第02考点", 1, 0, 1);
    const int dpi = ExpectedDpi();
    const PlaceRect area{0, 0, 1920, 1080 - MulDiv(40, dpi, 96)};
    WindowSeams seams;
    seams.WorkAreas = [area] { return std::vector<PlaceRect>{area}; };
    const auto window = Open(std::move(seams));
    RunParent(*window);
    const BatchView& summary = window->Summary();
    ASSERT_TRUE(summary.IsShown());
    RECT opened;
    GetWindowRect(window->Form1, &opened);
    struct Step {
        const char* Name;
        PlaceRect To;
        int Row;  // chosen by a click there
    };
    const Step steps[] = {
        {"as opened", {}, 1},
        {"grown to the work area", area, 0},
        {"made smaller again",
         {opened.left, opened.top, opened.right - opened.left, opened.bottom - opened.top},
         1},
    };
    LONG reportWidth = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Name);
        if (step.To.Width > 0) GrowTo(window->Form1, step.To);
        const RECT report = InClient(window->Form1, window->RichEdit1);
        EXPECT_NE(report.right - report.left, reportWidth) << "the window kept its size";
        reportWidth = report.right - report.left;
        const RECT tally = InClient(window->Form1, summary.Tally);
        const RECT list = InClient(window->Form1, summary.Sites);
        const RECT site = InClient(window->Form1, summary.SiteReport);
        for (const RECT& r : {tally, list, site}) {
            EXPECT_TRUE(Inside(report, r));
            EXPECT_EQ(r.left, report.left);
            EXPECT_EQ(r.right, report.right);
        }
        EXPECT_EQ(tally.top, report.top);
        EXPECT_LE(tally.bottom, list.top);
        EXPECT_LE(list.bottom, site.top);
        EXPECT_EQ(site.bottom, report.bottom) << "the site's report does not take the room";
        ExpectEachAnswersTheMouse(window->Form1,
                                  {summary.Tally, summary.Sites, summary.SiteReport});
        RECT listClient;
        GetClientRect(summary.Sites, &listClient);
        EXPECT_GE(CellRect(summary.Sites, 0, 5).right, listClient.right);
        ChooseRow(*window, step.Row);
        MemoryReportView chosen;
        WriteSiteReport(summary.Batch().Runs[static_cast<size_t>(step.Row)].Result, "", chosen);
        EXPECT_EQ(RichEditText(summary.SiteReport), chosen.Text());
    }
}

// 取消, reached by the mouse while the second site's archiver runs: the first
// site keeps its new archive, the second its earlier one, the third never
// starts, and no tool is left.
TEST_F(Win32Batch, CancelByTheMouseStopsInTheCurrentSiteAndKeepsEveryArchive) {
    test::ToolBench bench;
    const std::string go = bench.Root() + "go";
    WriteWinFile(go, "");
    bench.Install("rar", {.WaitFor = go, .ArchiveBytes = "NEW"});
    bench.Install("unrar", {});
    ProgramDir = bench.ProgramDir();
    for (const char* name : {"第01考点", "第02考点", "第03考点"}) MakeSite(name, 2);
    WriteWinFile(Parent + "\\第02考点.uif", "EARLIER");
    WindowSeams seams;
    // After the first site the archiver waits, until the cancel stops it.
    seams.Operation = [&go](const CheckAndPackRequest& request) {
        CheckAndPackResult result = CheckAndPack(request);
        DeleteFileW(WidePath(go).c_str());
        return result;
    };
    test::ProcessWatch watch;
    const auto window = Open(std::move(seams));
    Question.Answers.push_back(true);
    Picker.Answer = Parent;
    Click(*window, IDC_BUTTON1);
    const auto secondSitePacking = [&] {
        const auto calls = bench.Calls("rar");
        return WindowTextUtf8(window->ProgressLine).starts_with("第 2 / 3 个考点（第02考点）：") &&
               calls &&
               std::any_of(calls->begin(), calls->end(),
                           [](const std::string& arg) { return arg.ends_with("第02考点.uif"); }) &&
               bench.StillRunning("rar");
    };
    // Within a bound: the progress line's timer keeps the queue busy however long it waits.
    ASSERT_TRUE(PumpWithin(secondSitePacking, 60000)) << WindowTextUtf8(window->ProgressLine);
    EXPECT_FALSE(IsWindowEnabled(window->Button1));

    const HWND hit = ClickAt(window->Form1, CentreInDialog(window->Form1, window->CancelButton));
    EXPECT_EQ(hit, window->CancelButton);
    const bool ended = PumpWithin([&] { return BatchesEnded == 1; }, 60000);
    if (!ended) {  // ends the batch the way the keyboard can
        Click(*window, IDC_CANCEL);
        ASSERT_TRUE(PumpUntil([&] { return BatchesEnded == 1; }));
    }
    ASSERT_TRUE(ended) << "the click did not reach 取消";

    EXPECT_EQ(ReadWholeFile(Parent + "\\第01考点.uif"), "NEW");
    EXPECT_EQ(ReadWholeFile(Parent + "\\第02考点.uif"), "EARLIER");
    EXPECT_FALSE(Exists(Parent + "\\第03考点.uif"));
    EXPECT_EQ(watch.LiveBelow(), std::vector<std::string>{});
    EXPECT_TRUE(Box.Shown.empty());  // the operator asked for the stop
    const BatchView& summary = window->Summary();
    ASSERT_EQ(RowCount(summary.Sites), 2);
    EXPECT_EQ(ListedCells(summary.Sites, 0)[4], "压包成功");
    EXPECT_EQ(ListedCells(summary.Sites, 1)[4], "压包失败");
    EXPECT_EQ(WindowTextUtf8(summary.Tally),
              "3 个考点：成功 1 个，失败 1 个　已取消：已完成的考点的压包文件都已保留。"
              "还有 1 个考点没有检查。");
    ChooseRow(*window, 1);
    // The site's own words for a pack cut short, its earlier archive named.
    EXPECT_TRUE(summary.Report().Text().ends_with(
        "已取消：压包没有完成，没有生成新的压包文件。\r\n之前生成的压包文件已保留：" + Parent +
        "\\第02考点.uif\r\n"))
        << summary.Report().Text();
}

TEST_F(Win32Batch, ClosingDuringABatchAsksThenCancelsAndClosesOnceTheSiteHasStopped) {
    for (const char* name : {"第01考点", "第02考点"}) MakeSite(name, 1);
    std::vector<std::string> ran;
    std::atomic<bool> started{false};
    bool sawCancel = false;
    WindowSeams seams;
    seams.Operation = [&](const CheckAndPackRequest& request) {
        ran.push_back(request.Folder);
        started = true;
        while (!request.Control.Cancelled()) std::this_thread::yield();
        sawCancel = true;
        CheckAndPackResult result;
        result.Cancelled = true;
        result.Outcome.Result = PackResult::Failed;
        return result;
    };
    const auto window = Open(std::move(seams));
    const HWND form = window->Form1;
    Question.Answers = {true, true};  // the batch, then the close
    Picker.Answer = Parent;
    Click(*window, IDC_BUTTON1);
    ASSERT_TRUE(PumpWithin([&] { return started.load(); }, 60000));
    SendMessageW(form, WM_CLOSE, 0, 0);
    ASSERT_EQ(Question.Asked.size(), 2u);
    EXPECT_EQ(Question.Asked[1].second, "正在检查并压包。要取消这次运行并关闭窗口吗？");
    EXPECT_TRUE(IsWindow(form)) << "closed with the batch still going";
    ASSERT_TRUE(PumpWithin([&] { return !IsWindow(form); }, 60000));
    EXPECT_TRUE(sawCancel);
    EXPECT_EQ(ran, std::vector<std::string>{Parent + "\\第01考点\\"});
    EXPECT_TRUE(Box.Shown.empty());
}

// No password would fail every site: the batch stops with the first and says why.
TEST_F(Win32Batch, AReasonThatFailsEverySiteStopsTheBatchAfterTheFirst) {
    SetEnvironmentVariableW(L"QOLT_ARCHIVE_PASSWORD", nullptr);
    for (const char* name : {"第01考点", "第02考点", "第03考点"}) MakeSite(name, 1);
    std::vector<std::string> ran;
    WindowSeams seams;
    seams.Operation = [&ran](const CheckAndPackRequest& request) {
        ran.push_back(request.Folder);
        return CheckAndPack(request);
    };
    const auto window = Open(std::move(seams));
    RunParent(*window);
    EXPECT_EQ(ran, std::vector<std::string>{Parent + "\\第01考点\\"});
    const BatchView& summary = window->Summary();
    ASSERT_EQ(summary.Batch().Runs.size(), 1u);
    const std::string reason = summary.Batch().Runs[0].Result.Outcome.Reason;
    ASSERT_FALSE(reason.empty());
    ASSERT_EQ(Box.Shown.size(), 1u);
    EXPECT_EQ(Box.Shown[0].second, reason);
    ASSERT_EQ(RowCount(summary.Sites), 1);
    EXPECT_EQ(WindowTextUtf8(summary.Tally),
              "3 个考点：成功 0 个，失败 1 个　逐个压包已停止，这个原因会让每个考点都压包失败：" +
                  reason + " 还有 2 个考点没有检查。");
    for (const char* site : {"第01考点.uif", "第02考点.uif", "第03考点.uif"})
        EXPECT_FALSE(Exists(Parent + "\\" + site)) << site;
}

// Several folders dropped at once are sites after the question; a dropped
// parent answered with no stays one folder, as ever.
TEST_F(Win32Batch, DroppedSitesRunAsABatchAndADroppedParentAnsweredNoIsOneFolder) {
    const std::string second = MakeSite("第02考点", 1);
    const std::string first = MakeSite("第01考点", 1);
    bool ended = false;
    WindowSeams seams;
    seams.RunEnded = [&ended] { ended = true; };
    const auto window = Open(std::move(seams));
    Question.Answers = {true, false};
    SendMessageW(window->Form1, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({second, first})),
                 0);
    ASSERT_EQ(Question.Asked.size(), 1u);
    EXPECT_EQ(Question.Asked[0].second, "这个文件夹下有 2 个考点文件夹。要逐个检查并压包吗？");
    ASSERT_TRUE(PumpUntil([&] { return BatchesEnded == 1; }));
    const BatchView& summary = window->Summary();
    ASSERT_EQ(RowCount(summary.Sites), 2);
    EXPECT_EQ(ListedCells(summary.Sites, 0)[0], "第01考点");
    EXPECT_EQ(ListedCells(summary.Sites, 1)[0], "第02考点");
    EXPECT_TRUE(Exists(first + ".uif"));
    EXPECT_TRUE(Exists(second + ".uif"));

    SendMessageW(window->Form1, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({Parent})), 0);
    ASSERT_EQ(Question.Asked.size(), 2u);
    EXPECT_EQ(Question.Asked[1].second, "这个文件夹下有 2 个考点文件夹。要逐个检查并压包吗？");
    EXPECT_FALSE(window->IsRunning());
    EXPECT_FALSE(summary.IsShown());
    EXPECT_TRUE(Shown(window->RichEdit1));
    EXPECT_EQ(WindowTextUtf8(window->Edit1), Parent);
    Click(*window, IDC_BUTTON2);
    ASSERT_TRUE(PumpUntil(ended));
    // One folder as ever: no photo of its own, only its sites' archives, which fail.
    EXPECT_EQ(window->Session().PassCount, 0);
    EXPECT_EQ(window->Session().FailCount, 2);
    EXPECT_FALSE(Exists(Parent + ".uif"));
    EXPECT_EQ(BatchesEnded, 1);
}

}  // namespace
}  // namespace qolt
