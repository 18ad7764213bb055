// The Win32 window under wine's null graphics driver: start-up provisioning from
// the program's own RCDATA resources, and a full run read back from the RichEdit
// against the report the core writes for the same photos.
#include <windows.h>

#include <aclapi.h>
#include <commctrl.h>
#include <knownfolders.h>
#include <richedit.h>
#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "JpegFixtures.h"
#include "WinTempDir.h"
#include "WindowTestSupport.h"
#include "app-win32/FolderOpening.h"
#include "app-win32/FolderPicker.h"
#include "app-win32/LastFolder.h"
#include "app-win32/MainWindow.h"
#include "app-win32/PackedBar.h"
#include "app-win32/PhotoPopup.h"
#include "app-win32/RichEditReportView.h"
#include "app-win32/ToolProvisioning.h"
#include "app-win32/resource.h"
#include "fix/ReportFile.h"
#include "log/WindowRunLog.h"
#include "log/qoltLogger.h"
#include "platform/Text.h"
#include "platform/WidePath_win.h"
#include "run-front/FixOfferText.h"
#include "run-model/MemoryReportView.h"
#include "run-model/WriteReport.h"

namespace qolt {
namespace {

using namespace wintest;

// The files written to bin are compared byte for byte with the ones at QOLT_BUILT_RAR and
// QOLT_BUILT_UNRAR, so a truncated or altered resource fails here. The rest pins down the window
// as it stands before a folder is chosen.
TEST_F(Win32Window, StartUpWritesBothToolsFromTheResourcesIntoBin) {
    const auto window = Open();
    // The streamed front() is evaluated just when the expectation fails, that is when Shown holds
    // an entry, so an empty list is not read from.
    EXPECT_TRUE(Box.Shown.empty()) << Box.Shown.front().second;
    EXPECT_EQ(ReadWholeFile(ProgramDir + "bin\\Rar.exe"), ReadWholeFile(QOLT_BUILT_RAR));
    EXPECT_EQ(ReadWholeFile(ProgramDir + "bin\\UnRAR.exe"), ReadWholeFile(QOLT_BUILT_UNRAR));
    // Two empty reads would also compare equal, and the size floor rules that out for Rar.exe.
    EXPECT_GT(ReadWholeFile(ProgramDir + "bin\\Rar.exe").size(), 100000u);
    // The opened state.
    EXPECT_EQ(WindowTextUtf8(window->Form1), "检查并压缩批量导入的相片");
    EXPECT_EQ(WindowTextUtf8(window->Label1), "选择照片所在的文件夹：");
    EXPECT_EQ(WindowTextUtf8(window->Button1), "浏览");
    EXPECT_EQ(WindowTextUtf8(window->Button2), "检查并压包");
    EXPECT_EQ(WindowTextUtf8(window->Edit1), "");
    // There is nothing to check until a folder is taken; the browse and drop tests see this button
    // become enabled.
    EXPECT_FALSE(IsWindowEnabled(window->Button2));
    EXPECT_TRUE(GetWindowLongPtrW(window->Edit1, GWL_STYLE) & ES_READONLY);
    EXPECT_TRUE(GetWindowLongPtrW(window->RichEdit1, GWL_STYLE) & ES_READONLY);
    EXPECT_EQ(RichEditText(window->RichEdit1), "");
    wchar_t className[32] = {};
    GetClassNameW(window->RichEdit1, className, 32);
    // RICHEDIT50W is the class Msftedit.dll registers, which main loads before the tests run.
    // Window class names ignore case, hence _wcsicmp.
    EXPECT_EQ(_wcsicmp(className, L"RICHEDIT50W"), 0);
}

// On a desktop large enough for it at every scaling (small ones are WindowFitTest's).
TEST_F(Win32Window, OpensWithTheDesignedGeometryFontsAndTabOrderAtTheMonitorsDpi) {
    const int dpi = ExpectedDpi();
    WindowSeams seams;
    // The area must hold the window at high scalings too, or it would be centred instead of put at
    // its designed place. At 300% the client's far edges come to about 3 * (235 + 696) = 2793 and
    // 3 * (316 + 344) = 1980.
    seams.WorkAreas = [] { return std::vector<PlaceRect>{{0, 0, 3840, 2120}}; };
    const auto window = Open(std::move(seams));
    // An assertion, because with another dpi the scaled comparisons below would fail one after the
    // other and hide the cause.
    ASSERT_EQ(static_cast<int>(GetDpiForWindow(window->Form1)), dpi)
        << "wine did not take the prefix's LogPixels";
    // MulDiv rounds to the nearest pixel instead of truncating: 235 at 120 dpi is 293.75 and
    // becomes 294.
    const auto scaled = [dpi](int v) { return MulDiv(v, dpi, 96); };
    RECT outer;
    GetWindowRect(window->Form1, &outer);
    EXPECT_EQ(outer.left, scaled(235));
    EXPECT_EQ(outer.top, scaled(316));
    RECT client;
    GetClientRect(window->Form1, &client);
    EXPECT_EQ(client.right, scaled(696));
    EXPECT_EQ(client.bottom, scaled(344));
    // Caption, maximise and close box, and a frame that sizes it.
    const LONG_PTR style = GetWindowLongPtrW(window->Form1, GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_MINIMIZEBOX);

    // One control's expected place and font. FontPixels 0 marks a control whose font is not
    // checked, here the progress bar.
    struct Designed {
        HWND Control;
        RECT Rect;  // left, top, right, bottom in the client area at 96 dpi
        int FontPixels;
    };
    // The three progress controls lie inside RichEdit1's rectangle (tops from 308 to 314, while
    // the report reaches down to 337), so they cover the report's foot during a run and depend on
    // the stacking order.
    const Designed controls[] = {
        {window->Label1, {16, 24, 164, 41}, 11},
        {window->Edit1, {168, 16, 513, 37}, 11},
        {window->Button1, {520, 16, 577, 41}, 11},
        {window->Button2, {584, 16, 673, 41}, 11},
        {window->RichEdit1, {8, 48, 689, 337}, 13},
        {window->ProgressBar, {12, 314, 172, 331}, 0},
        {window->ProgressLine, {180, 312, 592, 333}, 11},
        {window->CancelButton, {600, 308, 680, 333}, 11},
    };
    for (const Designed& d : controls) {
        SCOPED_TRACE(d.Rect.left);
        RECT r;
        GetWindowRect(d.Control, &r);
        // A null source window means screen coordinates, and the RECT is passed as its two corner
        // points, hence the count of 2.
        MapWindowPoints(nullptr, window->Form1, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, scaled(d.Rect.left));
        EXPECT_EQ(r.top, scaled(d.Rect.top));
        // Left edge and width are scaled apart and then added, which can differ by a pixel from
        // scaling the right edge. The next line does the same downwards: at 168 dpi the progress
        // bar's top 314 gives 550 and its height 17 gives 30, so the bottom is 580, while scaling
        // 331 directly gives 579.
        EXPECT_EQ(r.right, scaled(d.Rect.left) + scaled(d.Rect.right - d.Rect.left));
        EXPECT_EQ(r.bottom, scaled(d.Rect.top) + scaled(d.Rect.bottom - d.Rect.top));
        if (d.FontPixels == 0) continue;
        if (d.Control == window->RichEdit1) {
            // RichEdit keeps its font as the default character format, in twips.
            CHARFORMAT2W format{};
            format.cbSize = sizeof format;
            SendMessageW(d.Control, EM_GETCHARFORMAT, SCF_DEFAULT,
                         reinterpret_cast<LPARAM>(&format));
            EXPECT_STREQ(format.szFaceName, L"Microsoft YaHei");
            // A twip is 1/1440 inch, so a pixel at 96 dpi is 15 twips and 13 pixels are 195. At
            // 120 dpi 13 pixels become 16.25, rounded to 16, of 12 twips each: 192, which is 3 off
            // and within the tolerance of 8.
            if (dpi == 96)
                EXPECT_EQ(format.yHeight, d.FontPixels * 15);
            else  // the scaled pixel size, rounded, in twips
                EXPECT_NEAR(format.yHeight, d.FontPixels * 15, 8);
            continue;
        }
        LOGFONTW font{};
        // WM_GETFONT answers null for a control still on the system font; GetObjectW then returns
        // 0 and the assertion stops before an unfilled LOGFONTW is compared.
        ASSERT_TRUE(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(d.Control, WM_GETFONT, 0, 0)),
                               sizeof font, &font));
        EXPECT_STREQ(font.lfFaceName, L"Microsoft YaHei");
        // A negative lfHeight asks for the character height without the internal leading. 11
        // pixels at 120 dpi are 13.75, so -14 is expected.
        EXPECT_EQ(font.lfHeight, -scaled(d.FontPixels));
    }

    // A folder is taken first because GetNextDlgTabItem skips disabled controls, and Button2 is
    // disabled until then. The walk starts at Edit1 and must come back to it, which shows that the
    // cycle holds no further stop.
    Picker.Answer = Photos.Path();
    Click(*window, IDC_BUTTON1);
    HWND at = window->Edit1;
    for (HWND next : {window->Button1, window->Button2, window->RichEdit1, window->Edit1}) {
        at = GetNextDlgTabItem(window->Form1, at, FALSE);
        EXPECT_EQ(at, next);
    }
}

// Windows file names ignore case, so RAR.EXE and unrar.exe count as the tools already being there.
// Their short marker contents would be gone if start-up had written its own copies over them.
TEST_F(Win32Window, StartUpLeavesToolsUnderOtherLetterCasesAlone) {
    MakeWinDirectory(ProgramDir + "bin");
    WriteWinFile(ProgramDir + "bin\\RAR.EXE", "ours");
    WriteWinFile(ProgramDir + "bin\\unrar.exe", "theirs");
    const auto window = Open();
    EXPECT_TRUE(Box.Shown.empty());
    EXPECT_EQ(ReadWholeFile(ProgramDir + "bin\\rar.exe"), "ours");
    EXPECT_EQ(ReadWholeFile(ProgramDir + "bin\\UNRAR.EXE"), "theirs");
}

// The failure of one tool must not stop the window from opening: it is told in a single box, in
// Chinese, with the full path of the file that could not be made.
TEST_F(Win32Window, AToolThatCannotBeWrittenIsShownInTheBoxAndTheViewKeepsItsLine) {
    MakeWinDirectory(ProgramDir + "bin");
    MakeWinDirectory(ProgramDir + "bin\\Rar.exe");  // a folder where the file would go
    const auto window = Open();
    ASSERT_EQ(Box.Shown.size(), 1u);
    EXPECT_EQ(Box.Shown[0].first, L"Photopack");
    const std::string& text = Box.Shown[0].second;
    // rfind with position 0 can match at the very start alone, so this is a test for how the text
    // begins.
    EXPECT_EQ(text.rfind("无法把工具 Rar.exe 写入程序的 bin 文件夹", 0), 0u) << text;
    EXPECT_NE(text.find("请让管理员重新安装本程序"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("\n文件：" + ProgramDir + "bin\\Rar.exe.")) << text;
    // The English wording of the underlying error must not reach the operator.
    EXPECT_EQ(text.find("Cannot create file"), std::string::npos) << text;
    // After a failed start-up the report still holds the control's own caption; after a good one
    // it is empty, as the first test expects.
    EXPECT_EQ(RichEditText(window->RichEdit1), "RichEdit1\r\n");
    EXPECT_FALSE(IsWindowEnabled(window->Button2));
}

// The first press answers with a folder, the second with none, which stands for a cancelled
// dialog. The path taken before must survive the cancel, and both presses must have reached the
// picker.
TEST_F(Win32Window, BrowseTakesTheFolderWithoutPreselectionAndCancelChangesNothing) {
    const auto window = Open();
    Picker.Answer = Photos.Path();
    Click(*window, IDC_BUTTON1);
    EXPECT_EQ(WindowTextUtf8(window->Edit1), Photos.Path());
    EXPECT_TRUE(IsWindowEnabled(window->Button2));
    Picker.Answer.reset();
    Click(*window, IDC_BUTTON1);
    EXPECT_EQ(WindowTextUtf8(window->Edit1), Photos.Path());
    ASSERT_EQ(Picker.Titles.size(), 2u);
    EXPECT_EQ(Picker.Titles[1], L"请指定文件夹");
}

// ProvisionTool is called directly with kernel32 as the module, so the lookup of the resource
// fails while the bin folder itself is ready to be written to.
TEST_F(Win32Window, AMissingResourceIsNamedAndNothingIsWritten) {
    MakeWinDirectory(ProgramDir + "bin");
    // A module that carries neither tool.
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    for (const char* resource : {"rar", "UnRAR"}) {
        SCOPED_TRACE(resource);
        try {
            ProvisionTool(kernel, ProgramDir + "bin\\", "Tool.exe", resource);
            // Reached just when ProvisionTool returned normally; without it a missing exception
            // would pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_TRUE(std::string(error.what())
                            .ends_with(std::string("Resource ") + resource + " not found"))
                << error.what();
        }
        // Not even an empty file may be left behind: a later start would find it and leave it
        // alone, as it does with tools already present.
        EXPECT_EQ(GetFileAttributesW(WidePath(ProgramDir + "bin\\Tool.exe").c_str()),
                  INVALID_FILE_ATTRIBUTES);
    }
}

// The operation spins on its worker until Control reports the cancel, so the run cannot end any
// other way. sawCancel and operationThread are plain variables: the worker writes them before it
// returns its result, and the test reads them once the run's end has been seen.
TEST_F(Win32Window, CancelStopsTheRunOnItsWorkerAndTheReasonIsShownInRed) {
    bool ended = false;
    bool sawCancel = false;
    DWORD operationThread = 0;
    WindowSeams seams;
    seams.Operation = [&](const CheckAndPackRequest& request) {
        operationThread = GetCurrentThreadId();
        // The numbers are files done and files in total, then bytes done and bytes in total; the
        // progress test shows how they are worded.
        request.Control.Report(RunProgress{RunPhase::Checking, 1, 3, 0, 0});
        while (!request.Control.Cancelled()) std::this_thread::yield();
        sawCancel = true;
        return CancelledResult();
    };
    const auto window = StartRun(std::move(seams), ended, Photos.Path());
    EXPECT_TRUE(window->IsRunning());
    EXPECT_TRUE(Shown(window->CancelButton));
    EXPECT_FALSE(IsWindowEnabled(window->Button1));
    Click(*window, IDC_CANCEL);
    ASSERT_TRUE(PumpUntil(ended));
    EXPECT_TRUE(sawCancel);
    EXPECT_NE(operationThread, GetCurrentThreadId());
    EXPECT_FALSE(Shown(window->CancelButton));
    EXPECT_TRUE(IsWindowEnabled(window->Button2));
    EXPECT_TRUE(Box.Shown.empty());  // the operator asked for the stop
    const std::string reason = "已取消：本次检查和压包没有完成。";
    const std::string text = RichEditText(window->RichEdit1);
    ASSERT_TRUE(text.ends_with(reason + "\r\n")) << text;
    // Offsets into the report are UTF-8 bytes. The reason is 16 characters of 3 bytes each, 48 in
    // all, and "\r\n" adds 2, so it starts 50 bytes before the end. ControlPosition turns that
    // into the control's own character index.
    const size_t at = text.size() - reason.size() - 2;
    Rgb colour;
    ASSERT_TRUE(RichEditColourAt(window->RichEdit1, window->View().ControlPosition(at), colour));
    EXPECT_EQ(colour, ReportRed);
}

// Closing is a question first, then a cancel, then a wait for the worker. The order matters: the
// window must outlive the run, so WM_CLOSE returns with the window still there and the closing
// follows at the run's end.
TEST_F(Win32Window, ClosingDuringARunCancelsItAndClosesOnceItHasEnded) {
    bool ended = false;
    bool sawCancel = false;
    WindowSeams seams;
    seams.Operation = [&](const CheckAndPackRequest& request) {
        while (!request.Control.Cancelled()) std::this_thread::yield();
        sawCancel = true;
        return CancelledResult();
    };
    const auto window = StartRun(std::move(seams), ended, Photos.Path());
    // The handle is kept apart because the window's Form1 becomes null once it has closed, and
    // IsWindow is still asked about it afterwards.
    HWND form = window->Form1;
    // 否 keeps the run going and the window open.
    Question.Answer = false;
    SendMessageW(form, WM_CLOSE, 0, 0);
    ASSERT_EQ(Question.Asked.size(), 1u);
    EXPECT_EQ(Question.Asked[0].first, L"Photopack");
    EXPECT_EQ(Question.Asked[0].second, "正在检查并压包。要取消这次运行并关闭窗口吗？");
    EXPECT_TRUE(window->IsRunning());
    EXPECT_TRUE(IsWindowEnabled(window->CancelButton));
    // 是 cancels, and the window closes once the worker has stopped.
    Question.Answer = true;
    SendMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_EQ(Question.Asked.size(), 2u);
    EXPECT_TRUE(IsWindow(form)) << "closed with the run still going";
    // A further close while it stops asks nothing more.
    SendMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_EQ(Question.Asked.size(), 2u);
    ASSERT_TRUE(PumpUntil(ended));
    EXPECT_TRUE(sawCancel);
    EXPECT_FALSE(IsWindow(form));
    EXPECT_EQ(window->Form1, nullptr);
    EXPECT_TRUE(Box.Shown.empty());
}

// The question box throws while WM_CLOSE is being handled. The error must be caught there and
// shown, not passed out through the window procedure, and it must leave both the run and the
// window as they were.
TEST_F(Win32Window, AnErrorWhileClosingGoesToTheBoxAndTheWindowCarriesOn) {
    bool ended = false;
    WindowSeams seams;
    seams.Operation = [&](const CheckAndPackRequest& request) {
        while (!request.Control.Cancelled()) std::this_thread::yield();
        return CancelledResult();
    };
    const auto window = StartRun(std::move(seams), ended, Photos.Path());
    HWND form = window->Form1;
    Question.DuringAsk = [] { throw std::runtime_error("无法显示问题"); };
    SendMessageW(form, WM_CLOSE, 0, 0);
    ASSERT_EQ(Box.Shown.size(), 1u);
    // The box's text is the exception's message with a full stop added.
    EXPECT_EQ(Box.Shown[0].second, "无法显示问题.");
    EXPECT_TRUE(IsWindow(form));
    EXPECT_TRUE(window->IsRunning());
    // The failed question is over: the next close asks again.
    Question.DuringAsk = nullptr;
    Question.Answer = true;
    SendMessageW(form, WM_CLOSE, 0, 0);
    // The failed question was counted as well, so the second entry shows that the window did not
    // go on believing that a question was still open.
    EXPECT_EQ(Question.Asked.size(), 2u);
    ASSERT_TRUE(PumpUntil(ended));
    EXPECT_FALSE(IsWindow(form));
}

// A folder's contents as pairs of file name and bytes. Packs tells whether the check is expected
// to let the archive be made.
struct RunCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Files;
    bool Packs;
};

// The parameter is an index into RunCases(), so the Values list at the instantiation must be kept
// in step: a third case there needs a 2 here.
class Win32WindowRun : public Win32Window, public testing::WithParamInterface<int> {};

// The first folder packs although 480x640 has the wrong proportions, since that is a warning and
// not a failure; its 780x1134 is exactly twice 390x567, and .JPG stands in capitals. The second
// mixes good photos with a text file and with text under a .jpg name.
std::vector<RunCase> RunCases() {
    return {
        {"packs",
         {{"张三.jpg", MakeJpeg({390, 567})},
          {"李四.jpg", MakeJpeg({480, 640})},
          {"王五.JPG", MakeJpeg({780, 1134})}},
         true},
        {"fails",
         {{"张三.jpg", MakeJpeg({390, 567})},
          {"说明.txt", "not a photo"},
          {"假照片.jpg", "not a jpeg at all"},
          {"李四.jpg", MakeJpeg({480, 640})}},
         false},
    };
}

// The real check and pack runs behind the window, and its result is copied on the way. The report
// is then written a second time into a MemoryReportView from that copy, and text and colours in
// the control must match it.
TEST_P(Win32WindowRun, ShowsTheCoresReportCharacterForCharacterAndColourForColour) {
    const RunCase run = RunCases()[static_cast<size_t>(GetParam())];
    SCOPED_TRACE(run.Name);
    // A space and Chinese characters in the name go through the whole run, including the path of
    // the archive.
    const std::string folder = Photos / "考生 照片";
    MakeWinDirectory(folder);
    for (const auto& [name, bytes] : run.Files) WriteWinFile(folder + "\\" + name, bytes);

    bool ended = false;
    std::optional<CheckAndPackResult> seen;
    WindowSeams seams;
    // The wrapper calls the real CheckAndPack on the worker and keeps a copy; the test reads seen
    // after the run's end, so the two threads do not meet on it.
    seams.Operation = [&seen](const CheckAndPackRequest& request) {
        CheckAndPackResult result = CheckAndPack(request);
        seen = result;
        return result;
    };
    seams.RunEnded = [&ended] { ended = true; };
    const auto window = Open(std::move(seams));
    ASSERT_TRUE(Box.Shown.empty());
    Picker.Answer = folder;
    Click(*window, IDC_BUTTON1);
    Click(*window, IDC_BUTTON2);
    EXPECT_FALSE(IsWindowEnabled(window->Button1));
    EXPECT_FALSE(IsWindowEnabled(window->Button2));
    ASSERT_TRUE(PumpUntil(ended));
    EXPECT_TRUE(IsWindowEnabled(window->Button1));
    EXPECT_TRUE(IsWindowEnabled(window->Button2));
    // Guards the dereferences of seen below: it stays empty if the window ended the run without
    // calling the operation.
    ASSERT_TRUE(seen);
    EXPECT_TRUE(Box.Shown.empty()) << Box.Shown.front().second;
    EXPECT_EQ(seen->Outcome.Reason, "");
    EXPECT_EQ(seen->Outcome.Result == PackResult::Succeeded, run.Packs);
    // The archive is made beside the folder, under its name with .uif added, and must be absent
    // when the check failed.
    EXPECT_EQ(GetFileAttributesW(WidePath(folder + ".uif").c_str()) != INVALID_FILE_ATTRIBUTES,
              run.Packs);

    MemoryReportView expected;
    WriteReport(seen->Session, seen->Outcome, expected);
    // The path is Windows' own: its drive and "\" delimiters.
    const std::string packLine =
        run.Packs ? "生成的文件路径:  " + folder + ".uif" : std::string("压包失败！");
    EXPECT_NE(expected.Text().find(packLine), std::string::npos) << expected.Text();
    EXPECT_EQ(RichEditText(window->RichEdit1), expected.Text());
    // The view keeps its own text apart from the control's, so both are compared with the expected
    // report.
    EXPECT_EQ(window->View().Text(), expected.Text());
    ExpectSameColours(window->RichEdit1, expected);
}

INSTANTIATE_TEST_SUITE_P(Folders, Win32WindowRun, testing::Values(0, 1));

// The operation stops after each report until the test raises step, so the window can be looked at
// in a known state: files counted, packing without totals, packing with totals, then cancelling.
TEST_F(Win32Window, TheProgressLineShowsCountTimeAndBarPerPhaseThenCancelling) {
    std::atomic<int> step{0};
    bool ended = false;
    WindowSeams seams;
    seams.Operation = [&step](const CheckAndPackRequest& request) {
        // Waiting also ends on a cancel. Otherwise the worker would hang at step 3, which the test
        // does not set: it presses 取消 there instead.
        const auto waitFor = [&](int wanted) {
            while (step.load() < wanted && !request.Control.Cancelled()) std::this_thread::yield();
        };
        request.Control.Report(RunProgress{RunPhase::Checking, 1, 3, 0, 0});
        waitFor(1);
        request.Control.Report(RunProgress{RunPhase::Packing, 3, 3, 0, 0});
        waitFor(2);
        // 512 KiB of 1 MiB is shown as 0.5 / 1.0 MB and puts the bar at 500 of 1000.
        request.Control.Report(RunProgress{RunPhase::Packing, 3, 3, 512 * 1024, 1024 * 1024});
        waitFor(3);
        CheckAndPackResult result;
        result.Cancelled = request.Control.Cancelled();
        result.Outcome.Result = PackResult::Failed;
        return result;
    };
    const auto window = StartRun(std::move(seams), ended, Photos.Path());
    for (HWND part : {window->ProgressBar, window->ProgressLine, window->CancelButton})
        EXPECT_TRUE(Shown(part));
    // The marquee style is what makes a progress bar run without a position, so it tells a busy
    // bar from one with a share done.
    const auto busy = [&] {
        return (GetWindowLongPtrW(window->ProgressBar, GWL_STYLE) & PBS_MARQUEE) != 0;
    };
    const auto barAt = [&] {
        return static_cast<int>(SendMessageW(window->ProgressBar, PBM_GETPOS, 0, 0));
    };
    const auto text = [&] { return WindowTextUtf8(window->ProgressLine); };

    ASSERT_TRUE(PumpUntil([&] { return text().find("1 / 3") != std::string::npos; }));
    EXPECT_EQ(text(), "正在检查照片：1 / 3 个文件，正在估算剩余时间");
    EXPECT_FALSE(busy());
    // One file of three is 333 on a bar that runs to 1000.
    EXPECT_EQ(barAt(), 333);
    // With FALSE, PBM_GETRANGE returns the upper limit.
    EXPECT_EQ(SendMessageW(window->ProgressBar, PBM_GETRANGE, FALSE, 0), 1000);

    // A phase without totals: a busy bar and the time taken.
    step = 1;
    ASSERT_TRUE(PumpUntil([&] { return text().starts_with("正在压包"); }));
    // The seconds depend on the machine, so just the beginning of the line is compared.
    EXPECT_TRUE(text().starts_with("正在压包：已用 ")) << text();
    EXPECT_TRUE(busy());

    step = 2;
    ASSERT_TRUE(PumpUntil([&] { return text().find("MB") != std::string::npos; }));
    EXPECT_EQ(text(), "正在压包：0.5 / 1.0 MB，正在估算剩余时间");
    EXPECT_FALSE(busy());
    EXPECT_EQ(barAt(), 500);

    Click(*window, IDC_CANCEL);
    // No message is pumped between the click and this line: the text and the greyed button must
    // change in the click itself, not when the worker has stopped.
    EXPECT_EQ(text(), "正在取消…");
    EXPECT_FALSE(IsWindowEnabled(window->CancelButton));
    ASSERT_TRUE(PumpUntil(ended));
    for (HWND part : {window->ProgressBar, window->ProgressLine, window->CancelButton})
        EXPECT_FALSE(Shown(part));
    EXPECT_TRUE(RichEditText(window->RichEdit1).ends_with("已取消：本次检查和压包没有完成。\r\n"));
}

// The result carries no reason of its own, so the window words one that points to the run log at
// the path given through the seam. Notices follow it as ordinary lines.
TEST_F(Win32Window, AFailedPackNamesItsReasonInRedAfterTheReportAndInTheBox) {
    bool ended = false;
    WindowSeams seams;
    seams.RunLogPath = "C:\\users\\考官\\AppData\\Local\\photopack\\qolt.log";
    seams.Operation = [](const CheckAndPackRequest&) {
        CheckAndPackResult result;
        result.Outcome.Result = PackResult::Failed;
        result.Notices = {"旧的压缩包已保留。"};
        return result;
    };
    const auto window = StartRun(std::move(seams), ended, Photos.Path());
    ASSERT_TRUE(PumpUntil(ended));
    const std::string reason =
        "压包或测试压缩包的工具运行失败，原因记录在运行日志 "
        "C:\\users\\考官\\AppData\\Local\\photopack\\qolt.log 中。";
    const std::string text = RichEditText(window->RichEdit1);
    ASSERT_TRUE(text.ends_with(reason + "\r\n旧的压缩包已保留。\r\n")) << text;
    Rgb colour;
    const size_t at =
        text.size() - reason.size() - std::string("\r\n旧的压缩包已保留。\r\n").size();
    ASSERT_TRUE(RichEditColourAt(window->RichEdit1, window->View().ControlPosition(at), colour));
    EXPECT_EQ(colour, ReportRed);
    // Six bytes back from the end, past "\r\n" (2) and the full stop (3), lies inside the notice's
    // last character, which must have no colour of its own: the red ends with the reason.
    EXPECT_FALSE(RichEditColourAt(window->RichEdit1,
                                  window->View().ControlPosition(text.size() - 6), colour));
    ASSERT_EQ(Box.Shown.size(), 1u);
    EXPECT_EQ(Box.Shown[0].first, L"Photopack");
    // The box joins the same lines with "\n", where the report uses "\r\n".
    EXPECT_EQ(Box.Shown[0].second, reason + "\n旧的压缩包已保留。");
}

// The work areas and the pointer come from seams, so the cases need no such monitors. The designed
// place needs at least 931 by 660 pixels at 96 dpi, which 900 by 600 cannot hold.
TEST_F(Win32Window, TheWindowIsCentredOnThePointersMonitorWhenTheDesignedPlaceDoesNotFit) {
    struct Case {
        const char* Name;
        std::vector<PlaceRect> Areas;
        PlacePoint Pointer;
        bool Designed;
    };
    const std::vector<Case> cases = {
        {"fits", {{0, 0, 3840, 2120}}, {10, 10}, true},
        {"too small", {{0, 0, 900, 600}}, {10, 10}, false},
        {"second monitor", {{0, 0, 900, 600}, {900, 0, 1400, 1000}}, {1000, 50}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WindowSeams seams;
        // Both lambdas refer to c. The window that holds them is made inside the loop's body and
        // is gone before c moves to the next case.
        seams.WorkAreas = [&c] { return c.Areas; };
        seams.Pointer = [&c] { return c.Pointer; };
        const auto window = Open(std::move(seams));
        const int dpi = static_cast<int>(GetDpiForWindow(window->Form1));
        RECT r;
        GetWindowRect(window->Form1, &r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        if (c.Designed) {
            EXPECT_EQ(r.left, MulDiv(235, dpi, 96));
            EXPECT_EQ(r.top, MulDiv(316, dpi, 96));
            continue;
        }
        // The first area is the fallback for a pointer that lies in none of them. In the last case
        // x = 1000 falls into the area that starts at 900.
        PlaceRect area = c.Areas.front();
        for (const PlaceRect& a : c.Areas)
            if (a.Contains(c.Pointer)) area = a;
        // The maximum keeps the title bar reachable when the window is larger than the area: 1000
        // wide in 900 would give -50, and the area's own left edge is used instead.
        EXPECT_EQ(r.left, std::max(area.Left, area.Left + (area.Width - w) / 2));
        EXPECT_EQ(r.top, std::max(area.Top, area.Top + (area.Height - h) / 2));
    }
}

// Two windows are opened one after the other on the same settings key, as two runs of the program
// would be. The picker belongs to the fixture, so its recorded starts go on counting across both.
TEST_F(Win32Window, BrowseOpensBesideTheLastChosenFolderAndHomeTheFirstTime) {
    const std::string chosen = Photos / "考场一\\考生 照片";
    MakeWinDirectory(Photos / "考场一");
    MakeWinDirectory(chosen);
    {
        // The inner block ends this window before the next is opened, so the second can know the
        // folder just from what was stored.
        const auto window = Open();
        Picker.Answer = chosen;
        Click(*window, IDC_BUTTON1);
        ASSERT_EQ(Picker.Starts.size(), 1u);
        EXPECT_EQ(Picker.Starts[0], Program.Path());  // home, the first time
        EXPECT_EQ(LoadLastFolder(SettingsKey), chosen);
    }
    // Remembered between runs of the program.
    const auto window = Open();
    Picker.Answer.reset();
    Click(*window, IDC_BUTTON1);
    ASSERT_EQ(Picker.Starts.size(), 2u);
    // Browsing starts in the parent of the chosen folder, where the neighbouring sites are, not in
    // the folder itself.
    EXPECT_EQ(Picker.Starts[1], Photos / "考场一");
    EXPECT_EQ(WindowTextUtf8(window->Edit1), "");  // nothing preselected, nothing taken
    // The parent gone: the nearest folder above it.
    RemoveDirectoryW(WidePath(chosen).c_str());
    // The inner folder has to go first, as RemoveDirectoryW takes empty folders alone. With both
    // gone the start climbs to Photos, the nearest one that still exists.
    RemoveDirectoryW(WidePath(Photos / "考场一").c_str());
    Click(*window, IDC_BUTTON1);
    EXPECT_EQ(Picker.Starts[2], Photos.Path());
}

// The refusals come before the folder that is taken, because they expect the path box to be still
// empty. A refusal shows one box; an accepted drop shows none and is remembered like a browsed
// folder.
TEST_F(Win32Window, ADroppedFolderIsTakenAndAnythingElseIsRefusedWithItsReason) {
    const std::string folder = Photos / "考生 照片";
    MakeWinDirectory(folder);
    WriteWinFile(Photos / "张三.jpg", MakeJpeg({390, 567}));
    // Names that would reorder the box's line show their controls as "?".
    WriteWinFile(Photos / "考生\u202Egpj.exe", "MZ");
    const auto window = Open();
    struct Case {
        const char* Name;
        std::vector<std::string> Paths;
        std::string Refusal;  // empty: taken
    };
    const std::vector<Case> cases = {
        {"a file", {Photos / "张三.jpg"}, "拖入的是文件，不是文件夹：" + (Photos / "张三.jpg")},
        {"two items", {folder, Photos / "张三.jpg"}, "一次只能拖入一个文件夹，或几个考点文件夹。"},
        {"missing", {Photos / "不在了"}, "拖入的文件夹不存在：" + (Photos / "不在了")},
        {"a file named to turn its line",
         {Photos / "考生\u202Egpj.exe"},
         "拖入的是文件，不是文件夹：" + (Photos / "考生?gpj.exe")},
        {"a missing name with isolates and marks",
         {Photos / "第\u206601\u200F考点\u061C"},
         "拖入的文件夹不存在：" + (Photos / "第?01?考点?")},
        {"a folder", {folder}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Box.Shown.clear();
        SendMessageW(window->Form1, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(c.Paths)), 0);
        if (c.Refusal.empty()) {
            EXPECT_TRUE(Box.Shown.empty());
            EXPECT_EQ(WindowTextUtf8(window->Edit1), folder);
            EXPECT_TRUE(IsWindowEnabled(window->Button2));
            EXPECT_EQ(LoadLastFolder(SettingsKey), folder);
        } else {
            ASSERT_EQ(Box.Shown.size(), 1u);
            EXPECT_EQ(Box.Shown[0].second, c.Refusal);
            EXPECT_EQ(WindowTextUtf8(window->Edit1), "");
        }
    }
}

// The window stops accepting files while a run is on and accepts them again after it.
TEST_F(Win32Window, NothingIsTakenFromADropDuringARun) {
    bool ended = false;
    WindowSeams seams;
    seams.Operation = [](const CheckAndPackRequest& request) {
        while (!request.Control.Cancelled()) std::this_thread::yield();
        CheckAndPackResult result;
        result.Cancelled = true;
        result.Outcome.Result = PackResult::Failed;
        return result;
    };
    seams.RunEnded = [&ended] { ended = true; };
    const auto window = Open(std::move(seams));
    const std::string other = Photos / "另一个";
    MakeWinDirectory(other);
    Picker.Answer = Photos.Path();
    Click(*window, IDC_BUTTON1);
    Click(*window, IDC_BUTTON2);
    EXPECT_FALSE(GetWindowLongPtrW(window->Form1, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    // Sent directly, the message gets past the missing WS_EX_ACCEPTFILES style, so this shows that
    // the handler itself ignores a drop that was already on its way when the run began.
    SendMessageW(window->Form1, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({other})), 0);
    EXPECT_EQ(WindowTextUtf8(window->Edit1), Photos.Path());
    Click(*window, IDC_CANCEL);
    ASSERT_TRUE(PumpUntil(ended));
    EXPECT_TRUE(GetWindowLongPtrW(window->Form1, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

// A key press as the message loop hands it to IsDialogMessage.
bool PressKey(HWND form, HWND focused, WPARAM key) {
    // Stays true just when IsDialogMessageW took both the press and the release.
    bool handled = true;
    for (UINT message : {WM_KEYDOWN, WM_KEYUP}) {
        // The last word is that of a real key event: a repeat count of 1, and for the release also
        // the two top bits, which say that the key was down and is now going up.
        MSG msg{focused, message, key, message == WM_KEYUP ? 0xC0000001 : 1, GetTickCount(), {}};
        handled = IsDialogMessageW(form, &msg) && handled;
    }
    // The button answers Space with a posted click.
    MSG message;
    // Takes what is already queued and does not wait, so it returns once the queue is empty.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (!IsDialogMessageW(form, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return handled;
}

// The two keys take different ways: the dialog turns Return into a click of the focused push
// button, while Space is handled by the button itself when the key is released.
TEST_F(Win32Window, ReturnAndSpacePressTheFocusedButton) {
    const auto window = Open();
    ShowWindow(window->Form1, SW_SHOWNORMAL);
    for (WPARAM key : {VK_RETURN, VK_SPACE}) {
        SCOPED_TRACE(key);
        // A press is proved by the picker being asked once more, and the count is taken anew for
        // each key.
        const size_t before = Picker.Titles.size();
        SetFocus(window->Button1);
        ASSERT_EQ(GetFocus(), window->Button1);
        EXPECT_TRUE(PressKey(window->Form1, window->Button1, key));
        EXPECT_EQ(Picker.Titles.size(), before + 1) << "浏览 was not pressed";
    }
}

// The progress controls share their place with the report, so a wrong stacking order would leave
// them visible but give the mouse to the report. Hit tests find the window that a real click would
// reach.
TEST_F(Win32Window, AMouseAtTheCentreOfEachProgressControlReachesThatControlAndClicksCancel) {
    bool ended = false;
    WindowSeams seams;
    seams.Operation = [](const CheckAndPackRequest& request) {
        while (!request.Control.Cancelled()) std::this_thread::yield();
        return CancelledResult();
    };
    const auto window = StartRun(std::move(seams), ended, Photos.Path());
    ShowWindow(window->Form1, SW_SHOWNOACTIVATE);
    for (HWND control : {window->ProgressBar, window->ProgressLine, window->CancelButton}) {
        SCOPED_TRACE(GetDlgCtrlID(control));
        EXPECT_EQ(ChildWindowFromPointEx(window->Form1, CentreInDialog(window->Form1, control),
                                         CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT),
                  control);
    }
    // A press and release where the mouse is, to whichever window is found there.
    const POINT at = CentreInDialog(window->Form1, window->CancelButton);
    // The click goes to whatever window is found at that point, not to the button by its handle;
    // otherwise a covered button would still pass.
    const HWND hit = ChildWindowFromPointEx(window->Form1, at, CWP_SKIPINVISIBLE);
    POINT inHit = at;
    // Mouse messages carry coordinates in the client area of the window that gets them, so the
    // dialog's point is converted.
    MapWindowPoints(window->Form1, hit, &inHit, 1);
    PostMessageW(hit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inHit.x, inHit.y));
    PostMessageW(hit, WM_LBUTTONUP, 0, MAKELPARAM(inHit.x, inHit.y));
    const bool clicked = PumpWithin([&ended] { return ended; }, 20000);
    // After a missed click the operation would go on spinning. Cancelling here lets the worker end
    // before ended and the window leave scope, and the assertion below still reports the miss.
    if (!clicked) {  // ends the run the way the keyboard can
        Click(*window, IDC_CANCEL);
        ASSERT_TRUE(PumpUntil(ended));
    }
    ASSERT_TRUE(clicked) << "the click did not reach 取消";
    EXPECT_TRUE(RichEditText(window->RichEdit1).ends_with("已取消：本次检查和压包没有完成。\r\n"));
    // Once the run is over the report is on top again where the line stood.
    EXPECT_EQ(ChildWindowFromPointEx(window->Form1, at, CWP_SKIPINVISIBLE), window->RichEdit1);
}

// In a dialog Escape becomes an IDCANCEL command, and a multi-line edit can ask its dialog to
// close by itself. Both ways are tried: during a run, then from four controls in turn once it is
// over.
TEST_F(Win32Window, EscapeNeverClosesTheWindowWhereverTheFocusIs) {
    bool ended = false;
    std::atomic<bool> release{false};
    WindowSeams seams;
    // Held until release is set, so that Escape surely meets a run in progress; then the real
    // check runs, to leave a report behind.
    seams.Operation = [&release](const CheckAndPackRequest& request) {
        while (!release.load() && !request.Control.Cancelled()) std::this_thread::yield();
        return CheckAndPack(request);
    };
    WriteWinFile(Photos / "张三.jpg", MakeJpeg({390, 567}));
    const auto window = StartRun(std::move(seams), ended, Photos.Path());
    ShowWindow(window->Form1, SW_SHOWNORMAL);
    // During the run Escape neither asks nor cancels.
    EXPECT_EQ(GetFocus(), window->RichEdit1);
    PressKey(window->Form1, window->RichEdit1, VK_ESCAPE);
    EXPECT_TRUE(window->IsRunning());
    EXPECT_TRUE(Question.Asked.empty());
    release = true;
    ASSERT_TRUE(PumpUntil(ended));
    ASSERT_TRUE(IsWindow(window->Form1));
    EXPECT_NE(RichEditText(window->RichEdit1).find("生成的文件路径"), std::string::npos);
    // After it the focus is in the report, which by itself would close its dialog.
    for (HWND focused : {window->RichEdit1, window->Button1, window->Button2, window->Edit1}) {
        SCOPED_TRACE(GetDlgCtrlID(focused));
        SetFocus(focused);
        ASSERT_EQ(GetFocus(), focused);
        PressKey(window->Form1, focused, VK_ESCAPE);
        ASSERT_TRUE(IsWindow(window->Form1)) << "Escape closed the window";
        EXPECT_NE(window->Form1, nullptr);
    }
    EXPECT_TRUE(Question.Asked.empty());
    EXPECT_TRUE(Box.Shown.empty()) << Box.Shown.front().second;
    // The title bar's close still closes an idle window.
    SendMessageW(window->Form1, WM_CLOSE, 0, 0);
    // With no run on, the close is done within the message itself: nothing is pumped and no
    // question is asked.
    EXPECT_EQ(window->Form1, nullptr);
}

TEST_F(Win32Window, TheWindowCarriesTheApplicationIcon) {
    const auto window = Open();
    // By default WM_GETICON gives back what WM_SETICON has set and otherwise 0, so both sizes must
    // have been handed to the window.
    EXPECT_NE(SendMessageW(window->Form1, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(window->Form1, WM_GETICON, ICON_SMALL, 0), 0);
}

// The access a file or folder grants, read back: whether it inherits nothing,
// and the SIDs its allowing entries name.
std::vector<std::wstring> AllowedSids(const std::string& path, bool& isProtected) {
    // dacl will point into the descriptor's memory, so the descriptor alone is freed, and not
    // before the entries have been read.
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::vector<std::wstring> sids;
    // On failure the list is empty and isProtected is left as it was, so callers set it to false
    // first.
    if (GetNamedSecurityInfoW(ToWide(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return sids;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    isProtected = (control & SE_DACL_PROTECTED) != 0;
    // A missing DACL, which grants access to everyone, gives an empty list here and so cannot
    // match the expected owners.
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        ACE_HEADER* ace = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace))) continue;
        EXPECT_EQ(ace->AceType, ACCESS_ALLOWED_ACE_TYPE);
        wchar_t* text = nullptr;
        // SidStart is the first word of a SID stored inside the entry, so its address serves as
        // the SID's pointer. An entry whose SID cannot be turned into text is listed as "?", which
        // keeps the count right.
        ConvertSidToStringSidW(&reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, &text);
        sids.push_back(text ? text : L"?");
        LocalFree(text);
    }
    LocalFree(descriptor);
    return sids;
}

std::wstring UserSid() {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    // Windows puts the TOKEN_USER first and the SID it points to behind it in the same buffer. A
    // SID takes at most 68 bytes, so 256 is enough.
    unsigned char buffer[256];
    DWORD size = sizeof buffer;
    GetTokenInformation(token, TokenUser, buffer, size, &size);
    CloseHandle(token);
    wchar_t* text = nullptr;
    ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text);
    // Copied before the text from Windows is freed.
    std::wstring sid(text);
    LocalFree(text);
    return sid;
}

TEST(WindowRunLog, LivesInTheUsersLocalAppDataFolder) {
    PWSTR local = nullptr;
    ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local)));
    // Built before CoTaskMemFree, while the folder's name is still there to read.
    const std::string expected = FromWide(local) + "\\photopack\\qolt.log";
    CoTaskMemFree(local);
    EXPECT_EQ(WindowRunLogPath(), expected);
}

// Whether this wine keeps the DACL a file is created with (it stores security
// descriptors only where the file system takes its extended attributes).
bool KeepsDacls(const std::string& folder) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The SDDL text is a protected DACL with one entry: full access for the local system account,
    // S-1-5-18. A file system that drops it would show inherited entries or others instead.
    ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;SY)", SDDL_REVISION_1,
                                                         &descriptor, nullptr);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const std::string probe = folder + "\\probe";
    const bool made = CreateDirectoryW(ToWide(probe).c_str(), &attributes);
    LocalFree(descriptor);
    bool isProtected = false;
    // The order of the conditions matters: AllowedSids fills in isProtected, which is read after
    // it, and neither is asked if the folder could not be made.
    const bool kept = made &&
                      AllowedSids(probe, isProtected) == std::vector<std::wstring>{L"S-1-5-18"} &&
                      isProtected;
    RemoveDirectoryW(ToWide(probe).c_str());
    return kept;
}

// Logging is checked in both rounds wherever the test runs; the access lists are checked where
// KeepsDacls found that they can be read back.
TEST(WindowRunLog, FolderAndFileGrantTheUserAndSystemAloneAndTheLogIsWritten) {
    const WinTempDir root("日志");
    const std::string folder = root / "photopack";
    const std::string path = folder + "\\qolt.log";
    // The lists are compared in order, so the user's entry must come before the system's.
    const std::vector<std::wstring> owners = {UserSid(), L"S-1-5-18"};
    const bool keepsDacls = KeepsDacls(root.Path());
    for (int round = 0; round < 2; ++round) {  // made, then found and made private again
        SCOPED_TRACE(round);
        TqoltLogger log;
        ASSERT_TRUE(OpenWindowRunLog(log, path));
        log.LogWriteFlush("Command:[%s]", {std::string("Rar.exe a -hp*** x.uif")});
        // Closed so that the next round opens the log afresh and the text can be read at the end.
        log.Close();
        for (const std::string& object : {folder, path}) {
            if (!keepsDacls) break;
            bool isProtected = false;
            EXPECT_EQ(AllowedSids(object, isProtected), owners) << object;
            EXPECT_TRUE(isProtected) << object;
        }
    }
    const std::string text = ReadWholeFile(path);
    EXPECT_NE(text.find("Command:[Rar.exe a -hp*** x.uif]"), std::string::npos) << text;
    // Skipping comes last, after the log's text has been checked, so a failure there is still
    // reported.
    if (!keepsDacls)
        GTEST_SKIP() << "the log was written, but this wine does not keep security descriptors "
                        "(no extended attributes where its prefix lives), so the DACL cannot "
                        "be read back";
}

// A link could lead the log to a place outside its own folder. It is tried in both positions: as
// the folder photopack, and as the file qolt.log inside a real folder.
TEST(WindowRunLog, ALinkAtTheFolderOrTheFileIsRefused) {
    const WinTempDir root("日志");
    MakeWinDirectory(root / "elsewhere");
    WriteWinFile(root / "elsewhere\\qolt.log", "");
    MakeWinDirectory(root / "real");
    const bool linked =
        CreateSymbolicLinkW(ToWide(root / "photopack").c_str(), ToWide(root / "elsewhere").c_str(),
                            SYMBOLIC_LINK_FLAG_DIRECTORY) &&
        CreateSymbolicLinkW(ToWide(root / "real\\qolt.log").c_str(),
                            ToWide(root / "elsewhere\\qolt.log").c_str(), 0);
    if (!linked) GTEST_SKIP() << "this wine cannot make symbolic links";
    // Creating a link can succeed and yet leave something that does not show as a reparse point.
    // The refusal cannot be tested then, so the test is skipped and not failed.
    for (const std::string& link : {root / "photopack", root / "real\\qolt.log"}) {
        const DWORD attributes = GetFileAttributesW(ToWide(link).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            GTEST_SKIP() << "this wine makes links it cannot follow or show as reparse points";
    }
    TqoltLogger log;
    EXPECT_FALSE(OpenWindowRunLog(log, root / "photopack\\qolt.log"));
    EXPECT_FALSE(OpenWindowRunLog(log, root / "real\\qolt.log"));
    EXPECT_FALSE(log.IsOpen());
    // The target existed and was empty before, so any byte in it would have come through one of
    // the links.
    EXPECT_EQ(ReadWholeFile(root / "elsewhere\\qolt.log"), "");
}

// A name cannot reorder itself or the rest of its line; the view's text keeps the bytes.
TEST(RichEditReportViewTest, BidirectionalControlsInANameShowAsQuestionMarks) {
    // A popup without a parent that is not made visible; the view needs just the control.
    HWND edit = CreateWindowExW(0, L"RICHEDIT50W", L"", WS_POPUP | ES_MULTILINE | ES_READONLY, 0, 0,
                                300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    RichEditReportView view(edit);
    const std::string line = "1) 考生\u202Egpj.exe \u2066\u200F\u061C 文件必须为JPG、JPEG类型";
    view.AddLine(line);
    view.AddLine("压包失败！");
    // The view's text keeps the controls because byte offsets into the report are counted in it,
    // while the control shows one "?" for each. U+202E is three bytes here but one character
    // there, so the mapping must allow for it.
    EXPECT_EQ(view.Text(), line + "\r\n压包失败！\r\n");
    EXPECT_EQ(RichEditText(edit), "1) 考生?gpj.exe ??? 文件必须为JPG、JPEG类型\r\n压包失败！\r\n");
    // The colouring after it still lands on its own characters.
    view.ColourRange(view.Text().find("压包失败"), std::string("压包失败！").size(), ReportRed);
    Rgb colour;
    ASSERT_TRUE(RichEditColourAt(edit, view.ControlPosition(view.Text().find("压包失败")), colour));
    EXPECT_EQ(colour, ReportRed);
    // The last byte of the first line belongs to its last character, which must stay uncoloured: a
    // mapping that was too early would have painted it.
    EXPECT_FALSE(RichEditColourAt(edit, view.ControlPosition(line.size() - 1), colour));
    DestroyWindow(edit);
}

// The same lines and colours go to the view on a real control and to the in-memory view, and the
// two must agree wherever bytes and control positions drift apart.
TEST(RichEditReportViewTest, MapsLineEndsAndWideCharactersOntoTheControl) {
    HWND edit =
        CreateWindowExW(0, L"RICHEDIT50W", L"RichEdit1", WS_POPUP | ES_MULTILINE | ES_READONLY, 0,
                        0, 300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    RichEditReportView view(edit);
    MemoryReportView memory;
    // Text that the control held before the view took it over counts as a first line.
    EXPECT_EQ(view.Text(), "RichEdit1\r\n");
    view.Clear();
    // RichEdit counts a line end as one character and works in UTF-16. "abc\r\n" is 5 bytes but 4
    // positions, so 张 at byte 5 is position 4. The camera is 4 bytes and 2 positions. An empty
    // line and a line end inside a line are tried too.
    const char* const lines[] = {"abc",          "张三.jpg：不是 JPEG 文件", "",
                                 "two\r\nlines", "\xF0\x9F\x93\xB7 照片",    "末行"};
    for (const char* line : lines) {
        view.AddLine(line);
        memory.AddLine(line);
    }
    struct Range {
        size_t Start, Length;
        Rgb Colour;
    };
    const std::string text = memory.Text();
    const Range ranges[] = {{text.find("不是"), 6, ReportRed},
                            {text.find("lines"), 5, ReportBlue},
                            {text.find("\xF0\x9F\x93\xB7"), 7, ReportRed},
                            {text.find("末行"), 6, ReportBlue},
                            {0, 1, ReportRed}};
    for (const Range& r : ranges) {
        view.ColourRange(r.Start, r.Length, r.Colour);
        memory.ColourRange(r.Start, r.Length, r.Colour);
    }
    EXPECT_EQ(view.Text(), text);
    EXPECT_EQ(RichEditText(edit), text);
    ExpectSameColours(edit, memory);
    // Nothing stays selected, so no coloured line is shown highlighted.
    CHARRANGE selection{};
    SendMessageW(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    EXPECT_EQ(selection.cpMin, selection.cpMax);
    // A line after a coloured one starts plain.
    view.AddLine("plain");
    Rgb colour;
    // text was taken before the line was added, so its size is where "plain" starts. The line
    // before it is blue, and its colour must not run on.
    EXPECT_FALSE(RichEditColourAt(edit, view.ControlPosition(text.size()), colour));
    DestroyWindow(edit);
}

// Gives an empty string when the clipboard cannot be opened or holds no Unicode text. The data
// belongs to the clipboard: it is copied while locked and not freed.
std::string ClipboardText() {
    std::string text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        text = FromWide(static_cast<const wchar_t*>(GlobalLock(data)));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// One run leads to the next through three questions: the offer, the swap of the folders, and the
// check of the new folder. The answers are given in that order, so a question added between them
// would take the wrong one.
TEST_F(Win32Window, AfterFailuresTheFixIsOfferedAndOnYesItsNewFolderIsChecked) {
    PhotosWithAFailure(Photos.Path());
    int runs = 0;
    bool fixEnded = false;
    WindowSeams seams;
    seams.RunEnded = [&runs] { ++runs; };
    seams.FixEnded = [&fixEnded] { fixEnded = true; };
    // The offer, then not the swap of the folders, then the new folder checked as it is.
    Question.Answers = {true, false, true};
    const auto window = Open(std::move(seams));
    Picker.Answer = Photos.Path();
    Click(*window, IDC_BUTTON1);
    Click(*window, IDC_BUTTON2);
    // Two ends are awaited, the chosen folder's and the corrected folder's. IsRunning is asked
    // too, so that nothing is still at work when the results are read.
    ASSERT_TRUE(PumpUntil([&] { return runs == 2 && !window->IsRunning(); }));

    // No fourth question: the new folder has nothing left to fix.
    ASSERT_EQ(Question.Asked.size(), 3u);
    EXPECT_EQ(Question.Asked[0].second,
              "有 1 个文件未通过检查。要修正照片吗？\n\n修正后的照片另存到所选文件夹旁的新文件夹，"
              "原来的照片不会改动。");
    EXPECT_NE(Question.Asked[1].second.find("\n\n要用修正后的照片替换原来的照片文件夹吗？"),
              std::string::npos)
        << Question.Asked[1].second;
    const std::string& summary = Question.Asked[2].second;
    EXPECT_TRUE(summary.starts_with("已修正 0 张，原样复制 1 张，无法修正 1 张。")) << summary;
    EXPECT_NE(summary.find("wrong.jpg"), std::string::npos) << summary;
    EXPECT_TRUE(summary.ends_with("\n\n要现在检查并压包修正后的照片文件夹吗？")) << summary;
    EXPECT_TRUE(fixEnded);
    // The window now stands on the new folder, so the counts below are those of the second run:
    // the photo that could not be corrected was left out of it.
    EXPECT_EQ(WindowTextUtf8(window->Edit1), Photos.Path() + "_修正");
    EXPECT_EQ(window->Session().PassCount, 1);
    EXPECT_EQ(window->Session().FailCount, 0);
    EXPECT_TRUE(Box.Shown.empty());
    EXPECT_EQ(ReadWholeFile(Photos / "wrong.jpg"), DamagedPhoto);
    // The new folder lies beside Photos and not in it, so it needs a removal of its own.
    RemoveBeside(Photos.Path());
}

// Correcting runs on a worker with the same progress line and 取消 as a check. A stop must leave the
// report, the path and the list of questions as they stood before it.
TEST_F(Win32Window, TheFixRunsUnderTheProgressLineAndCancelLeavesTheReportAsItWas) {
    PhotosWithAFailure(Photos.Path());
    bool ended = false;
    bool fixEnded = false;
    // Read by the test while the worker is still running, hence atomic; fixThread is read just
    // after the end and can be plain.
    std::atomic<bool> fixing{false};
    DWORD fixThread = 0;
    WindowSeams seams;
    seams.Fix = [&](const FixRequest& request) {
        fixThread = GetCurrentThreadId();
        request.Control.Report(RunProgress{RunPhase::Checking, 1, 2, 0, 0});
        fixing = true;
        while (!request.Control.Cancelled()) std::this_thread::yield();
        FixResult result;
        result.Cancelled = true;
        return result;
    };
    seams.FixEnded = [&fixEnded] { fixEnded = true; };
    Question.Answer = true;
    const auto window = StartRun(std::move(seams), ended, Photos.Path());
    ASSERT_TRUE(PumpUntil(ended));
    // Taken after the run and before the cancel, to compare the report with at the end.
    const std::string report = RichEditText(window->RichEdit1);
    // Both are needed: the flag says that the worker has begun, the text that the window has
    // already shown its progress.
    ASSERT_TRUE(PumpUntil([&] {
        return fixing && WindowTextUtf8(window->ProgressLine).starts_with("正在修正照片");
    })) << WindowTextUtf8(window->ProgressLine);
    EXPECT_TRUE(window->IsRunning());
    EXPECT_TRUE(Shown(window->CancelButton));
    EXPECT_FALSE(IsWindowEnabled(window->Button2));
    // While it runs the menu offers nothing that would start another.
    EXPECT_EQ(ReportMenuNow(*window), (std::vector<std::string>{"复制 (grey)", "全选"}));
    Click(*window, IDC_CANCEL);
    ASSERT_TRUE(PumpUntil(fixEnded));
    EXPECT_NE(fixThread, GetCurrentThreadId());
    EXPECT_FALSE(Shown(window->CancelButton));
    EXPECT_EQ(Question.Asked.size(), 1u);  // the offer only: no summary for a stop
    EXPECT_TRUE(Box.Shown.empty());
    EXPECT_EQ(RichEditText(window->RichEdit1), report);
    EXPECT_EQ(WindowTextUtf8(window->Edit1), Photos.Path());
}

// The menu follows the state: a selection enables 复制, a report with something to correct brings
// 修正照片…, an archive brings its two commands, and a newly chosen folder takes those away again.
TEST_F(Win32Window, TheReportMenuOffersWhatTheLastRunAllows) {
    PhotosWithAFailure(Photos.Path());
    bool ended = false;
    const auto window = StartRun({}, ended, Photos.Path());
    ASSERT_TRUE(PumpUntil(ended));
    ASSERT_EQ(Question.Asked.size(), 1u);  // the offer, declined
    // "(grey)" marks a disabled entry and "-" a separator. 复制 is disabled because nothing is
    // selected yet.
    EXPECT_EQ(ReportMenuNow(*window),
              (std::vector<std::string>{"复制 (grey)", "全选", "-", "修正照片…", "保存报告…"}));
    Command(*window, IDM_SELECTALL);
    EXPECT_EQ(ReportMenuNow(*window)[0], "复制");

    // A new folder forgets the report; once packed, the archive's commands come.
    WinTempDir passing("考场");
    WriteWinFile(passing / "good.jpg", MakeJpeg({.Width = 390, .Height = 567}));
    Picker.Answer = passing.Path();
    Click(*window, IDC_BUTTON1);
    EXPECT_EQ(ReportMenuNow(*window), (std::vector<std::string>{"复制 (grey)", "全选"}));
    // Still true from the first run; without the reset PumpUntil would return before the second
    // had ended.
    ended = false;
    Click(*window, IDC_BUTTON2);
    ASSERT_TRUE(PumpUntil(ended));
    EXPECT_EQ(Question.Asked.size(), 1u);
    EXPECT_EQ(ReportMenuNow(*window),
              (std::vector<std::string>{"复制 (grey)", "全选", "-", "打开所在文件夹", "复制路径",
                                        "保存报告…"}));
    RemoveBeside(passing.Path());
}

// One packed folder is taken through the commands that follow a pack, from the bar's buttons and
// from the menu. Explorer and the save dialog are replaced by seams that record what they were
// asked.
TEST_F(Win32Window, AfterAPackThePathIsCopiedTheFolderOpenedAndTheReportSaved) {
    WriteWinFile(Photos / "good.jpg", MakeJpeg({.Width = 390, .Height = 567}));
    std::vector<std::string> opened, suggested;
    std::optional<std::string> savePath;
    WindowSeams seams;
    seams.OpenFolder = [&opened](const std::string& folder) -> DWORD {
        opened.push_back(folder);
        return ERROR_SUCCESS;
    };
    // savePath is read at the time of the call, so the test changes the dialog's answer between
    // commands. While it is empty the dialog counts as cancelled.
    seams.ChooseSavePath = [&](HWND, const std::string& start) {
        suggested.push_back(start);
        return savePath;
    };
    bool ended = false;
    const auto window = StartRun(std::move(seams), ended, Photos.Path());
    ASSERT_TRUE(PumpUntil(ended));
    ASSERT_EQ(window->Session().PassCount, 1);
    ASSERT_TRUE(window->HasArchive());

    // The bar over the report's foot, its buttons reachable by the mouse.
    PackedBar& bar = window->Packed();
    const std::string archive = Photos.Path() + ".uif";
    // The bar shows the archive's name alone at first, and the full path once it has been copied.
    const std::string archiveName = archive.substr(archive.find_last_of('\\') + 1);
    ASSERT_TRUE(Shown(bar.CopyPathButton));
    EXPECT_EQ(WindowTextUtf8(bar.Text), "压缩包：" + archiveName);
    // The bar lies over the report's foot, so its buttons too must be the topmost windows at their
    // centres.
    for (HWND button : {bar.OpenFolderButton, bar.CopyPathButton}) {
        RECT r;
        GetWindowRect(button, &r);
        POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ScreenToClient(window->Form1, &centre);
        EXPECT_EQ(ChildWindowFromPointEx(window->Form1, centre, CWP_SKIPINVISIBLE), button);
    }
    Click(*window, IDC_COPYPATH);
    EXPECT_EQ(ClipboardText(), archive);
    EXPECT_EQ(WindowTextUtf8(bar.Text), "已复制：" + archive);
    Click(*window, IDC_OPENFOLDER);
    // The folder opened is the one that holds the archive, the parent of the photos and not the
    // photos' own.
    const std::string parent = Photos.Path().substr(0, Photos.Path().find_last_of('\\'));
    EXPECT_EQ(opened, std::vector<std::string>{parent});
    // Emptied so that the text found next can have come from the menu's command alone and not from
    // the button before.
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
    Command(*window, IDM_COPYPATH);
    EXPECT_EQ(ClipboardText(), archive);
    Command(*window, IDM_OPENFOLDER);
    EXPECT_EQ(opened.size(), 2u);

    // Cancelled: nothing written. Then beside the photos, then inside them (refused).
    Command(*window, IDM_SAVEREPORT);
    ASSERT_EQ(suggested.size(), 1u);
    EXPECT_EQ(suggested[0], Photos.Path() + "_检查报告.txt");
    savePath = Program / "报告.txt";
    Command(*window, IDM_SAVEREPORT);
    EXPECT_EQ(ReadWholeFile(*savePath), ReportFileText(window->View().Text()));
    EXPECT_NE(ReadWholeFile(*savePath).find("通过检查文件数"), std::string::npos);
    EXPECT_TRUE(Box.Shown.empty());
    // The photos' own folder is refused because each file in it is checked as a photo, so the
    // saved report would fail the next check.
    savePath = Photos / "报告.txt";
    Command(*window, IDM_SAVEREPORT);
    ASSERT_EQ(Box.Shown.size(), 1u);
    EXPECT_EQ(Box.Shown[0].second,
              "报告不能保存在照片文件夹中：下次检查会把它当作不合格的照片。请选择别的文件夹。");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(ToWide(*savePath))));
    // Another folder: the bar goes with the report.
    Click(*window, IDC_BUTTON1);
    EXPECT_FALSE(Shown(bar.CopyPathButton));
    RemoveBeside(Photos.Path());
}

// 打开所在文件夹 that the shell refuses says why in Chinese, and points to 复制路径:
// each refusal through the shell's seam, the last with the shell itself on a
// folder that has gone since the pack.
TEST_F(Win32Window, AFolderTheShellCannotOpenIsSaidWithItsReason) {
    // The photos lie one level below the site, so the archive lands in the site's folder, and that
    // is the folder opened and later removed.
    const std::string site = Photos / "考点";
    const std::string folder = site + "\\第一批";
    MakeWinDirectory(site);
    MakeWinDirectory(folder);
    WriteWinFile(folder + "\\good.jpg", MakeJpeg({.Width = 390, .Height = 567}));
    std::optional<DWORD> refusal;  // none: the shell's own answer
    WindowSeams seams;
    // With a code set the seam answers with it; without one the real shell is asked. refusal is
    // read at each click, so one window serves every case.
    seams.OpenFolder = [&refusal](const std::string& shown) {
        return refusal ? *refusal : OpenFolderInExplorer(shown);
    };
    bool ended = false;
    const auto window = StartRun(std::move(seams), ended, folder);
    ASSERT_TRUE(PumpUntil(ended));
    ASSERT_TRUE(window->HasArchive());

    struct Case {
        const char* Name;
        std::optional<DWORD> Error;
        bool Gone;
        std::string Why;
    };
    const std::string noProgram = "没有找到能打开文件夹的程序（文件管理器）";
    const std::string gone = "这个文件夹已不在（可能已被移动、改名或删除）";
    // The two cases that delete the site come last, since it is not made again.
    // ERROR_FILE_NOT_FOUND with the folder still there means that the program is missing. An error
    // without wording of its own is given by its number: ERROR_NOT_ENOUGH_MEMORY is 8.
    const std::vector<Case> cases = {
        {"no program is associated", ERROR_NO_ASSOCIATION, false, noProgram},
        {"the program that would show it is missing", ERROR_FILE_NOT_FOUND, false, noProgram},
        {"access denied", ERROR_ACCESS_DENIED, false, "没有权限打开这个文件夹"},
        {"a network location out of reach", ERROR_BAD_NETPATH, false,
         "无法连接这个文件夹所在的网络位置"},
        {"anything else, by its number", ERROR_NOT_ENOUGH_MEMORY, false, "系统错误代码 8"},
        {"gone, as the seam says it", ERROR_PATH_NOT_FOUND, true, gone},
        {"gone, as the shell finds it", std::nullopt, true, gone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The second removal finds nothing, which remove_all does not treat as an error.
        if (c.Gone) std::filesystem::remove_all(std::filesystem::path(ToWide(site)));
        refusal = c.Error;
        Box.Shown.clear();
        Click(*window, IDC_OPENFOLDER);
        ASSERT_EQ(Box.Shown.size(), 1u);
        EXPECT_EQ(Box.Shown[0].second, "无法打开文件夹 " + site + "：" + c.Why +
                                           "。可以点“复制路径”，把压缩包的路径粘贴到别的程序中。");
    }
}

// A point over the report's text at byte offset, in the control's client coordinates.
LPARAM PointOverText(MainWindow& window, size_t offset) {
    // EM_POSFROMCHAR gives the upper left corner of the character; the 3 pixels added below move
    // the point inside it.
    POINTL at{};
    SendMessageW(window.RichEdit1, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at),
                 window.View().ControlPosition(offset));
    return MAKELPARAM(at.x + 3, at.y + 3);
}

// A click shows the photo without the wait for the pointer to rest, while a move has to be
// followed by a pause. The photo appears in a later message either way, so both are awaited by
// pumping.
TEST_F(Win32Window, AnEntrysPhotoIsShownBesideItOnAClickOrWhenThePointerRests) {
    WriteWinFile(Photos / "李四.jpg", MakeJpeg({.Width = 480, .Height = 640}));
    WriteWinFile(Photos / "王五.jpg", "no photo, only text");
    bool ended = false;
    const auto window = StartRun({}, ended, Photos.Path());
    ASSERT_TRUE(PumpUntil(ended));
    const PhotoPopup& popup = window->Preview();
    const std::string text = window->View().Text();
    const size_t warning = text.find("李四.jpg"), failure = text.find("王五.jpg");
    ASSERT_NE(warning, std::string::npos);
    ASSERT_NE(failure, std::string::npos);

    SendMessageW(window->RichEdit1, WM_LBUTTONUP, 0, PointOverText(*window, warning));
    ASSERT_TRUE(PumpUntil([&] { return popup.IsShown(); }));
    EXPECT_EQ(popup.Name, "李四.jpg");
    EXPECT_TRUE(popup.Facts.starts_with("JPEG 480×640 像素，")) << popup.Facts;
    EXPECT_NE(popup.Facts.find("比例不符。"), std::string::npos) << popup.Facts;
    // Its 200-pixel box at the monitor's scaling.
    const int dpi = static_cast<int>(GetDpiForWindow(window->Form1));
    // 480x640 is fitted into a square of 200 with its proportions kept: 640 becomes 200 and 480
    // becomes 150. At 120 dpi that is 188 by 250.
    EXPECT_EQ(popup.ImageWidth, static_cast<uint32_t>(MulDiv(150, dpi, 96)));
    EXPECT_EQ(popup.ImageHeight, static_cast<uint32_t>(MulDiv(200, dpi, 96)));

    // Off the entries it goes; resting on the failure brings that one.
    SendMessageW(window->RichEdit1, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_FALSE(popup.IsShown());
    SendMessageW(window->RichEdit1, WM_MOUSEMOVE, 0, PointOverText(*window, failure));
    EXPECT_FALSE(popup.IsShown());  // not before the rest
    ASSERT_TRUE(PumpUntil([&] { return popup.IsShown(); }));
    EXPECT_EQ(popup.Name, "王五.jpg");
    EXPECT_NE(popup.Facts.find("不是能识别的图像文件"), std::string::npos) << popup.Facts;
    // A file that cannot be read as an image still gets its popup, with the reason and no picture.
    EXPECT_EQ(popup.ImageWidth, 0u);

    // A new folder takes the report, and the popup, away.
    Click(*window, IDC_BUTTON1);
    EXPECT_FALSE(popup.IsShown());
    // With the report gone, a click at its former first character must find no entry.
    SendMessageW(window->RichEdit1, WM_LBUTTONUP, 0, PointOverText(*window, 0));
    EXPECT_FALSE(popup.IsShown());
}

// The offer comes only when the fix could correct something the report lists,
// judged by what the failing files hold; 修正照片… stays in the menu.
TEST_F(Win32Window, TheFixIsOfferedOnlyWhenItCouldCorrectSomething) {
    // Offered says whether the question is expected. Going by names would get it wrong both ways:
    // the .jpg that holds text is not worth an offer, the .txt that holds a JPEG is.
    struct Case {
        const char* Name;
        std::vector<std::pair<std::string, std::string>> Files;
        bool Offered;
    };
    const std::vector<Case> cases = {
        {"text files only", {{"备注.txt", "考号 0001"}, {"名单.txt", "张三"}}, false},
        {"a file that only says it is a photo", {{"坏.jpg", "no photo in here"}}, false},
        {"a PNG", {{"备注.txt", "考号"}, {"张三.png", test::MakePng()}}, true},
        {"a JPEG under another name", {{"照片.txt", MakeJpeg({390, 567})}}, true},
        {"a warning", {{"宽.jpg", MakeJpeg({480, 640})}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WinTempDir folder("考场");
        for (const auto& [name, bytes] : c.Files) WriteWinFile(folder / name, bytes);
        // Question lives as long as the fixture, so the offer of the case before must not be
        // counted again.
        Question.Asked.clear();
        bool ended = false;
        const auto window = StartRun({}, ended, folder.Path());
        ASSERT_TRUE(PumpUntil(ended));
        // True in all five cases: the offer is held back when nothing could be corrected, but the
        // command is not.
        ASSERT_TRUE(window->CanFix());
        EXPECT_EQ(Question.Asked.size(), c.Offered ? 1u : 0u);
        const std::vector<std::string> menu = ReportMenuNow(*window);
        EXPECT_NE(std::find(menu.begin(), menu.end(), "修正照片…"), menu.end());
    }
}

}  // namespace
}  // namespace qolt

// Prepares the process before a window is made: COM in a single-threaded apartment for the shell's
// dialogs, the dpi awareness, which has to be set before the first window, and the RichEdit
// library.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // As the program's manifest asks, so that the window sees the monitor's own dpi.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    // Loading the library registers RICHEDIT50W. Without it that control could not be created and
    // nearly every test would fail for the same reason, so the program ends here with a clear
    // message.
    if (!LoadLibraryW(L"Msftedit.dll")) {
        fprintf(stderr, "MSFTEDIT.DLL cannot be loaded\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
