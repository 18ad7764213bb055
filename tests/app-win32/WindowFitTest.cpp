// The Win32 window on small and large screens at the prefix's scaling: it fits
// the work area, can be made larger, and every control still answers the mouse
// where it is drawn; its boxes and the photo popup open where they belong.
#include <windows.h>

#include <commctrl.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "WindowTestSupport.h"
#include "app-win32/PackedBar.h"
#include "app-win32/PhotoPopup.h"

namespace qolt {
namespace {

using namespace wintest;

int Scaled(int value, int dpi) {
    return MulDiv(value, dpi, 96);
}

PlaceRect AsPlace(const RECT& r) {
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// Screens of the sizes offices have, their taskbar at the foot scaled with them.
struct Screen {
    const char* Name;
    int Width, Height;
};
constexpr Screen Screens[] = {{"1280x800", 1280, 800}, {"1920x1080", 1920, 1080}};

PlaceRect WorkAreaOf(const Screen& screen, int dpi) {
    return {0, 0, screen.Width, screen.Height - Scaled(40, dpi)};
}

TEST_F(Win32Window, FitsTheWorkAreaOfCommonScreensAndGrowsWithTheReportTakingTheRoom) {
    const int dpi = ExpectedDpi();
    for (const Screen& screen : Screens) {
        SCOPED_TRACE(testing::Message() << screen.Name << " at " << dpi << " dpi");
        const PlaceRect area = WorkAreaOf(screen, dpi);
        WindowSeams seams;
        seams.WorkAreas = [area] { return std::vector<PlaceRect>{area}; };
        seams.Pointer = [area] { return PlacePoint{area.Width / 2, area.Height / 2}; };
        const auto window = Open(std::move(seams));
        ShowWindow(window->Form1, SW_SHOWNOACTIVATE);
        ASSERT_EQ(static_cast<int>(GetDpiForWindow(window->Form1)), dpi);

        // The designed window, frame included, and whether it fits at its designed place.
        RECT designed{0, 0, Scaled(696, dpi), Scaled(344, dpi)};
        AdjustWindowRectExForDpi(
            &designed, static_cast<DWORD>(GetWindowLongPtrW(window->Form1, GWL_STYLE)), FALSE,
            static_cast<DWORD>(GetWindowLongPtrW(window->Form1, GWL_EXSTYLE)),
            static_cast<UINT>(dpi));
        const int designedWidth = designed.right - designed.left;
        const int designedHeight = designed.bottom - designed.top;
        const bool fits = area.Contains(
            PlaceRect{Scaled(235, dpi), Scaled(316, dpi), designedWidth, designedHeight});
        RECT outer;
        GetWindowRect(window->Form1, &outer);
        EXPECT_TRUE(area.Contains(AsPlace(outer)))
            << outer.left << "," << outer.top << " " << outer.right - outer.left << "x"
            << outer.bottom - outer.top;
        EXPECT_EQ(outer.right - outer.left, std::min(designedWidth, area.Width));
        EXPECT_EQ(outer.bottom - outer.top, std::min(designedHeight, area.Height));
        if (fits) {
            EXPECT_EQ(outer.left, Scaled(235, dpi));
            EXPECT_EQ(outer.top, Scaled(316, dpi));
        }
        // What it opens at is also the smallest it can be made.
        MINMAXINFO limits{};
        SendMessageW(window->Form1, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
        EXPECT_EQ(limits.ptMinTrackSize.x, outer.right - outer.left);
        EXPECT_EQ(limits.ptMinTrackSize.y, outer.bottom - outer.top);
        const std::vector<HWND> controls = {window->Label1, window->Edit1, window->Button1,
                                            window->Button2, window->RichEdit1};
        ExpectEachAnswersTheMouse(window->Form1, controls);

        // As large as the work area: the report takes the room, the buttons keep
        // their distance from the right edge.
        GrowTo(window->Form1, area);
        RECT client;
        GetClientRect(window->Form1, &client);
        const int dx = client.right - Scaled(696, dpi), dy = client.bottom - Scaled(344, dpi);
        EXPECT_EQ(dx, area.Width - designedWidth);
        EXPECT_EQ(dy, area.Height - designedHeight);
        const RECT report = InClient(window->Form1, window->RichEdit1);
        EXPECT_EQ(report.right - report.left, Scaled(681, dpi) + dx);
        EXPECT_EQ(report.bottom - report.top, Scaled(289, dpi) + dy);
        const RECT check = InClient(window->Form1, window->Button2);
        EXPECT_EQ(client.right - check.right,
                  Scaled(696, dpi) - Scaled(584, dpi) - Scaled(89, dpi));
        ExpectEachAnswersTheMouse(window->Form1, controls);
        GetWindowRect(window->Form1, &outer);
        EXPECT_TRUE(area.Contains(AsPlace(outer)));
    }
}

// The lines over the report's foot follow it when the window grows: during a
// run the progress line and 取消, after a pack the archive's bar.
TEST_F(Win32Window, ResizedTheLinesOverTheReportsFootStillTakeTheMouse) {
    const int dpi = ExpectedDpi();
    const PlaceRect area = WorkAreaOf(Screens[1], dpi);
    std::atomic<bool> release{false};
    WindowSeams seams;
    seams.WorkAreas = [area] { return std::vector<PlaceRect>{area}; };
    seams.Operation = [&release](const CheckAndPackRequest& request) {
        while (!release.load() && !request.Control.Cancelled()) std::this_thread::yield();
        return CheckAndPack(request);
    };
    WriteWinFile(Photos / "张三.jpg", MakeJpeg({390, 567}));
    bool ended = false;
    const auto window = StartRun(std::move(seams), ended, Photos.Path());
    ShowWindow(window->Form1, SW_SHOWNOACTIVATE);
    RECT outer;
    GetWindowRect(window->Form1, &outer);
    GrowTo(window->Form1, area);
    RECT client;
    GetClientRect(window->Form1, &client);
    const RECT report = InClient(window->Form1, window->RichEdit1);
    ExpectEachAnswersTheMouse(window->Form1,
                              {window->ProgressBar, window->ProgressLine, window->CancelButton});
    for (HWND control : {window->ProgressBar, window->ProgressLine, window->CancelButton}) {
        const RECT r = InClient(window->Form1, control);
        EXPECT_TRUE(Inside(report, r));
        EXPECT_GT(r.top, report.bottom - Scaled(40, dpi));  // at the foot
    }
    EXPECT_EQ(client.right - InClient(window->Form1, window->CancelButton).right,
              Scaled(696, dpi) - Scaled(600, dpi) - Scaled(80, dpi));

    release = true;
    ASSERT_TRUE(PumpUntil(ended));
    ASSERT_TRUE(window->HasArchive()) << RichEditText(window->RichEdit1);
    PackedBar& bar = window->Packed();
    ExpectEachAnswersTheMouse(window->Form1, {bar.OpenFolderButton, bar.CopyPathButton});
    for (HWND control : {bar.Text, bar.OpenFolderButton, bar.CopyPathButton})
        EXPECT_TRUE(Inside(report, InClient(window->Form1, control)));
    // Made smaller again, they follow.
    SetWindowPos(window->Form1, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    ExpectEachAnswersTheMouse(window->Form1, {bar.OpenFolderButton, bar.CopyPathButton});
    RemoveBeside(Photos.Path());
}

// The system's own monitors: whatever they are, the whole window is on one.
TEST_F(Win32Window, OnTheSystemsMonitorsTheWholeWindowIsOnAWorkArea) {
    const auto window = Open();
    RECT outer;
    GetWindowRect(window->Form1, &outer);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window->Form1, MONITOR_DEFAULTTONEAREST), &monitor);
    EXPECT_TRUE(Inside(monitor.rcWork, outer))
        << outer.left << "," << outer.top << "-" << outer.right << "," << outer.bottom << " on "
        << monitor.rcWork.right << "x" << monitor.rcWork.bottom;
}

// A box the program opens, seen from inside its own modal loop: where it stood,
// then closed with its first button.
struct SeenBox {
    RECT Rect{};
    bool Seen = false;
};
SeenBox* Watching = nullptr;

void CALLBACK LookForTheBox(HWND, UINT, UINT_PTR timer, DWORD) {
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM) -> BOOL {
            wchar_t kind[16] = {};
            GetClassNameW(window, kind, 16);
            if (std::wstring(kind) != L"#32770" || !IsWindowVisible(window)) return TRUE;
            GetWindowRect(window, &Watching->Rect);
            Watching->Seen = true;
            PostMessageW(window, WM_COMMAND, IDNO, 0);
            PostMessageW(window, WM_COMMAND, IDOK, 0);
            return FALSE;
        },
        0);
    if (Watching->Seen) KillTimer(nullptr, timer);
}

TEST_F(Win32Window, TheErrorBoxAndTheQuestionOpenCentredOverTheWindow) {
    const int dpi = ExpectedDpi();
    {
        const auto window = Open();
        ShowWindow(window->Form1, SW_SHOWNORMAL);
        // Away from where the system would centre a box: near the work area's corner.
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(window->Form1, MONITOR_DEFAULTTONEAREST), &monitor);
        const RECT& work = monitor.rcWork;
        SetWindowPos(window->Form1, nullptr, work.left + Scaled(10, dpi), work.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
        RECT owner;
        GetWindowRect(window->Form1, &owner);
        for (int box = 0; box < 2; ++box) {
            SCOPED_TRACE(box == 0 ? "error box" : "question");
            SeenBox seen;
            Watching = &seen;
            SetTimer(nullptr, 0, 50, LookForTheBox);
            if (box == 0)
                MessageErrorBox().Show(window->Form1, L"Photopack", "无法复制路径");
            else
                EXPECT_FALSE(
                    MessageQuestionBox().Ask(window->Form1, L"Photopack", "要修正照片吗？"));
            Watching = nullptr;
            ASSERT_TRUE(seen.Seen);
            EXPECT_NEAR((seen.Rect.left + seen.Rect.right) / 2, (owner.left + owner.right) / 2, 1);
            EXPECT_NEAR((seen.Rect.top + seen.Rect.bottom) / 2, (owner.top + owner.bottom) / 2, 1);
            EXPECT_TRUE(Inside(work, seen.Rect));
        }
    }
}

// A point over the report's text at byte offset, in the control's client coordinates.
POINT OverText(MainWindow& window, size_t offset) {
    POINTL at{};
    SendMessageW(window.RichEdit1, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at),
                 window.View().ControlPosition(offset));
    return {at.x + 3, at.y + 3};
}

// The photo opens beside its entry, not over it: above it while below would
// pass the window's foot, below it once the window has grown to leave room;
// never off the work area. On a 4K monitor, so that there is room at every scaling.
TEST_F(Win32Window, AnEntrysPhotoOpensBesideItAndNeverPastTheWindowsFoot) {
    const PlaceRect area{0, 0, 3840, 2120};
    WindowSeams seams;
    seams.WorkAreas = [area] { return std::vector<PlaceRect>{area}; };
    for (int i = 0; i < 4; ++i)
        WriteWinFile(Photos / ("宽" + std::to_string(i) + ".jpg"), MakeJpeg({480, 640}));
    bool ended = false;
    const auto window = StartRun(std::move(seams), ended, Photos.Path());
    ASSERT_TRUE(PumpUntil(ended));
    ShowWindow(window->Form1, SW_SHOWNOACTIVATE);
    const PhotoPopup& popup = window->Preview();
    const std::string text = window->View().Text();
    for (const bool grown : {false, true}) {
        SCOPED_TRACE(grown ? "grown to the work area" : "as opened");
        if (grown) GrowTo(window->Form1, area);
        RECT form;
        GetWindowRect(window->Form1, &form);
        const size_t at = text.find("宽0.jpg");
        ASSERT_NE(at, std::string::npos);
        const POINT point = OverText(*window, at);
        SendMessageW(window->RichEdit1, WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
        ASSERT_TRUE(PumpUntil([&] { return popup.IsShown(); }));
        RECT shown;
        GetWindowRect(popup.Window, &shown);
        // The entry's line, on the screen.
        POINTL top{}, next{};
        SendMessageW(window->RichEdit1, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&top),
                     window->View().ControlPosition(at));
        SendMessageW(window->RichEdit1, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&next),
                     window->View().ControlPosition(text.find("\r\n", at) + 2));
        POINT lineTop{top.x, top.y}, lineBottom{next.x, next.y};
        ClientToScreen(window->RichEdit1, &lineTop);
        ClientToScreen(window->RichEdit1, &lineBottom);
        ASSERT_GT(lineBottom.y, lineTop.y);
        if (grown)
            EXPECT_GE(shown.top, lineBottom.y) << "not below the entry";
        else
            EXPECT_LE(shown.bottom, lineTop.y) << "not above the entry";
        EXPECT_LE(shown.bottom, form.bottom);
        EXPECT_TRUE(area.Contains(AsPlace(shown)));
        // Right of where it was clicked, clear of the pointer.
        POINT clicked = point;
        ClientToScreen(window->RichEdit1, &clicked);
        EXPECT_GT(shown.left, clicked.x);
        SendMessageW(window->RichEdit1, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
        ASSERT_FALSE(popup.IsShown());
    }
}

}  // namespace
}  // namespace qolt
