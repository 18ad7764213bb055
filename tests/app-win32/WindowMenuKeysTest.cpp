// The context menus from the keyboard, seen from the window's side:
// each menu it opens is read when it starts and closed once it waits for input.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "app-win32/BatchView.h"

namespace qolt {
namespace {

using namespace wintest;

struct MenuWatch {
    std::vector<std::vector<std::string>> Opened;  // each context menu's items
    std::vector<RECT> Where;                       // and where it stood
    int MenuBarModes = 0;  // the window's own menu entered, as F10 alone does
};

constexpr UINT_PTR WatchId = 0x4D454E55;

LRESULT CALLBACK WatchMenus(HWND form, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                            DWORD_PTR data) {
    auto& watch = *reinterpret_cast<MenuWatch*>(data);
    switch (message) {
        case WM_ENTERMENULOOP:
            if (!wParam) ++watch.MenuBarModes;
            break;
        case WM_INITMENUPOPUP:
            if (!HIWORD(lParam)) watch.Opened.push_back(MenuItems(reinterpret_cast<HMENU>(wParam)));
            break;
        case WM_ENTERIDLE:
            if (wParam != MSGF_MENU) break;
            if (!watch.Opened.empty() && watch.Where.size() < watch.Opened.size()) {
                RECT r{};
                GetWindowRect(reinterpret_cast<HWND>(lParam), &r);
                watch.Where.push_back(r);
            }
            EndMenu();
            break;
    }
    return DefSubclassProc(form, message, wParam, lParam);
}

// A key pressed and released in control as the message loop hands it on,
// with Shift held or not.
void PressIn(const MainWindow& window, HWND control, WPARAM key, bool shift) {
    BYTE keys[256];
    GetKeyboardState(keys);
    const BYTE before = keys[VK_SHIFT];
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    const bool system = key == VK_F10;  // F10 comes as a system key
    for (const bool down : {true, false}) {
        const UINT message =
            system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
        MSG msg{control,        message, key, down ? 1 : static_cast<LPARAM>(0xC0000001),
                GetTickCount(), {}};
        if (!IsDialogMessageW(window.Form1, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    keys[VK_SHIFT] = before;
    SetKeyboardState(keys);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (!IsDialogMessageW(window.Form1, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

// Shift+F10 and the Menu key in control, which has the focus, each open the
// menu expected once, at control's top left corner, and no more.
void ExpectBothKeysOpen(const MainWindow& window, HWND control,
                        const std::vector<std::string>& expected) {
    POINT corner{0, 0};
    ClientToScreen(control, &corner);
    struct Case {
        const char* Name;
        WPARAM Key;
        bool Shift;
    };
    for (const Case& c : {Case{"Shift+F10", VK_F10, true}, Case{"the Menu key", VK_APPS, false}}) {
        SCOPED_TRACE(c.Name);
        MenuWatch watch;
        SetWindowSubclass(window.Form1, WatchMenus, WatchId, reinterpret_cast<DWORD_PTR>(&watch));
        PressIn(window, control, c.Key, c.Shift);
        RemoveWindowSubclass(window.Form1, WatchMenus, WatchId);
        ASSERT_EQ(watch.Opened.size(), 1u);
        EXPECT_EQ(watch.Opened[0], expected);
        ASSERT_EQ(watch.Where.size(), 1u);
        EXPECT_EQ(watch.Where[0].left, corner.x);
        EXPECT_EQ(watch.Where[0].top, corner.y);
        // Neither goes on to the window's own menu once the context menu has closed.
        EXPECT_EQ(watch.MenuBarModes, 0);
        EXPECT_TRUE(IsWindow(window.Form1));
    }
}

TEST_F(Win32Window, ShiftF10AndTheMenuKeyOpenTheReportsMenuAtItsCorner) {
    PhotosWithAFailure(Photos.Path());
    bool ended = false;
    const auto window = StartRun({}, ended, Photos.Path());
    ASSERT_TRUE(PumpUntil(ended));
    ShowWindow(window->Form1, SW_SHOWNORMAL);
    SetFocus(window->RichEdit1);
    const std::vector<std::string> expected = ReportMenuNow(*window);
    ASSERT_EQ(expected,
              (std::vector<std::string>{"复制 (grey)", "全选", "-", "修正照片…", "保存报告…"}));
    ExpectBothKeysOpen(*window, window->RichEdit1, expected);
}

// After a batch the summary's list and the chosen site's report answer the
// keys with the summary's own menu.
TEST_F(Win32Window, ShiftF10AndTheMenuKeyOpenTheBatchSummarysMenuOverItsListAndReport) {
    const std::string first = Photos / "第01考点", second = Photos / "第02考点";
    MakeWinDirectory(first);
    WriteWinFile(first + "\\考生.jpg", MakeJpeg({390, 567}));
    MakeWinDirectory(second);
    PhotosWithAFailure(second);
    bool batchEnded = false;
    WindowSeams seams;
    seams.BatchEnded = [&batchEnded] { batchEnded = true; };
    const auto window = Open(std::move(seams));
    Question.Answers = {true};
    SendMessageW(window->Form1, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({first, second})),
                 0);
    ASSERT_TRUE(PumpUntil(batchEnded));
    ShowWindow(window->Form1, SW_SHOWNORMAL);
    const BatchView& summary = window->Summary();
    ASSERT_TRUE(summary.IsShown());
    for (HWND control : {summary.Sites, summary.SiteReport}) {
        SCOPED_TRACE(control == summary.Sites ? "the list" : "the site's report");
        SetFocus(control);
        HMENU made = window->MakeBatchMenu(control);
        const std::vector<std::string> expected = MenuItems(made);
        DestroyMenu(made);
        ASSERT_EQ(expected.back(), "保存报告…");
        ExpectBothKeysOpen(*window, control, expected);
    }
}

}  // namespace
}  // namespace qolt
