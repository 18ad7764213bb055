#include "WindowTestSupport.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app-win32/RichEditReportView.h"
#include "platform/WidePath_win.h"

namespace qolt::wintest {

bool AnsweringPicker::PickFolder(HWND, const std::wstring& title, const std::string& startFolder,
                                 std::string& folder) {
    Titles.push_back(title);
    Starts.push_back(startFolder);
    // With no answer set the pick counts as cancelled, and the caller's folder is left as it was.
    if (!Answer) return false;
    folder = *Answer;
    return true;
}

bool AnsweringQuestion::Ask(HWND, const std::wstring& title, const std::string& text) {
    Asked.push_back({title, text});
    // Runs after the question is recorded and before an answer is chosen, so the callback can
    // inspect this question or still change its answer.
    if (DuringAsk) DuringAsk();
    // Queued answers are used up first, in order, then the fixed one repeats: a queue of true,
    // false with Answer true replies true, false, true, true.
    if (!Answers.empty()) {
        const bool answer = Answers.front();
        Answers.erase(Answers.begin());
        return answer;
    }
    return Answer;
}

void RecordingBox::Show(HWND, const std::wstring& title, const std::string& text) {
    Shown.push_back({title, text});
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(std::filesystem::path(ToWide(path)), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string WindowTextUtf8(HWND window) {
    // The extra element holds the terminator. The reported length may exceed the real one, so the
    // resize below trims to the count actually copied.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return FromWide(text);
}

bool Shown(HWND control) {
    // Reads the control's own style bit, unlike IsWindowVisible, so a control on a form that was
    // never shown still counts as shown.
    return (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

CheckAndPackResult CancelledResult() {
    CheckAndPackResult result;
    result.Cancelled = true;
    result.Outcome.Result = PackResult::Failed;
    return result;
}

void Click(const MainWindow& window, int id) {
    SendMessageW(window.Form1, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window.Form1, id)));
}

void Command(const MainWindow& window, int id) {
    // A zero lParam marks a menu command; a button click carries the control's handle there
    // instead.
    SendMessageW(window.Form1, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

// The condition is tested only between batches of messages, so whatever makes it true must also
// cause a message to arrive. The two-minute limit applies to each wait without input, not to the
// whole call.
bool PumpUntil(const std::function<bool()>& done) {
    while (!done()) {
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 120000, QS_ALLINPUT) == WAIT_TIMEOUT)
            return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

bool PumpUntil(const bool& done) {
    return PumpUntil([&done] { return done; });
}

// Here the limit covers the whole wait, and the 100 ms slices let a condition that changes without
// any message be noticed too.
bool PumpWithin(const std::function<bool()>& done, ULONGLONG milliseconds) {
    const ULONGLONG until = GetTickCount64() + milliseconds;
    while (!done()) {
        if (GetTickCount64() >= until) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

// Walks the UTF-8 text and the control in step, since bytes and control positions differ. For a
// two-byte letter, a line end and a four-byte character, the byte index goes 0, 2, 4, 8 and the
// position 0, 1, 2, 4: a line end is one position, and a character beyond U+FFFF is a surrogate
// pair taking two.
void ExpectSameColours(HWND richEdit, const MemoryReportView& expected) {
    const std::string text = expected.Text();
    size_t checked = 0;
    LONG position = 0;
    for (size_t i = 0; i < text.size();) {
        size_t n = 1;
        LONG width = 1;
        if (text.compare(i, 2, "\r\n") == 0) {
            n = 2;
        } else {
            const auto lead = static_cast<unsigned char>(text[i]);
            n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            width = n == 4 ? 2 : 1;
        }
        Rgb shown;
        const bool coloured = RichEditColourAt(richEdit, position, shown);
        const std::optional<Rgb> wanted = expected.ColourAt(i);
        if (text.compare(i, 2, "\r\n") != 0) {  // a line end's colour is not shown
            ASSERT_EQ(coloured, wanted.has_value())
                << "at byte " << i << " (control " << position << ")";
            if (wanted) {
                ASSERT_EQ(shown, *wanted) << "at byte " << i;
            }
            ++checked;
        }
        i += n;
        position += width;
    }
    // Guards against passing on an empty report, where the loop would compare nothing.
    EXPECT_GT(checked, 0u);
}

HGLOBAL MakeDrop(const std::vector<std::string>& paths) {
    std::wstring list;
    // Each path ends in a null and one more closes the list, so paths of 1 and 2 characters give
    // 1+1+2+1+1 = 6 wide characters.
    for (const std::string& path : paths) list += ToWide(path) + L'\0';
    list += L'\0';
    const size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
    // GHND zero-fills the block, so the drop point and the fNC flag stay zero without being set.
    HGLOBAL memory = GlobalAlloc(GHND, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(),
                list.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    return memory;
}

int ExpectedDpi() {
    wchar_t value[16] = {};
    // An unset or empty variable gives zero here, which means the standard 96 DPI.
    if (GetEnvironmentVariableW(L"QOLT_EXPECT_DPI", value, 16) == 0) return 96;
    return _wtoi(value);
}

POINT CentreInDialog(HWND form, HWND control) {
    const RECT r = InClient(form, control);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Returns the window that was hit, which is the form itself where no visible child lies under the
// point. The messages carry coordinates relative to that window, hence the mapping.
HWND ClickAt(HWND form, POINT at) {
    const HWND hit = ChildWindowFromPointEx(form, at, CWP_SKIPINVISIBLE);
    POINT inHit = at;
    MapWindowPoints(form, hit, &inHit, 1);
    PostMessageW(hit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inHit.x, inHit.y));
    PostMessageW(hit, WM_LBUTTONUP, 0, MAKELPARAM(inHit.x, inHit.y));
    return hit;
}

RECT InClient(HWND form, HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    // A RECT is laid out as two POINTs, so both corners are converted in one call; the null source
    // means screen coordinates.
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool Inside(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

void ExpectEachAnswersTheMouse(HWND form, const std::vector<HWND>& controls) {
    RECT client;
    GetClientRect(form, &client);
    for (HWND control : controls) {
        SCOPED_TRACE(GetDlgCtrlID(control));
        EXPECT_TRUE(Inside(client, InClient(form, control)));
        // The control must be the topmost one at its own centre, so a sibling covering it fails
        // the check.
        EXPECT_EQ(ChildWindowFromPointEx(form, CentreInDialog(form, control),
                                         CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT),
                  control);
    }
}

namespace {

// wine's headless desktop is smaller than the screens under test, and the
// system keeps a window within its screen by the largest size it offers: while
// resizing, that size is the screen's the seam stands for.
LRESULT CALLBACK ScreenOfTheSeam(HWND form, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                 DWORD_PTR data) {
    // The default handling goes first so that its limits are only ever raised: 1024 against an
    // area 1920 wide becomes 1920, while a larger limit stays.
    const LRESULT result = DefSubclassProc(form, message, wParam, lParam);
    if (message == WM_GETMINMAXINFO) {
        const auto& area = *reinterpret_cast<const PlaceRect*>(data);
        auto& limits = *reinterpret_cast<MINMAXINFO*>(lParam);
        limits.ptMaxTrackSize = {std::max<LONG>(limits.ptMaxTrackSize.x, area.Width),
                                 std::max<LONG>(limits.ptMaxTrackSize.y, area.Height)};
    }
    return result;
}

}  // namespace

void GrowTo(HWND form, const PlaceRect& area) {
    // The subclass holds a bare pointer to the area, so it must be removed before this call
    // returns.
    SetWindowSubclass(form, ScreenOfTheSeam, 1, reinterpret_cast<DWORD_PTR>(&area));
    SetWindowPos(form, nullptr, area.Left, area.Top, area.Width, area.Height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    RemoveWindowSubclass(form, ScreenOfTheSeam, 1);
}

void PhotosWithAFailure(const std::string& folder) {
    WriteWinFile(folder + "\\good.jpg", MakeJpeg({.Width = 390, .Height = 567}));
    WriteWinFile(folder + "\\wrong.jpg", DamagedPhoto);
}

void RemoveBeside(const std::string& folder) {
    // The error code overload keeps a missing or locked path from throwing.
    std::error_code ignored;
    for (const char* suffix : {"_修正", "_修正.uif", ".uif"})
        std::filesystem::remove_all(std::filesystem::path(ToWide(folder + suffix)), ignored);
}

std::vector<std::string> MenuItems(HMENU menu) {
    std::vector<std::string> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[64] = {};
        MENUITEMINFOW info{};
        // The structure is rebuilt for each item because the call overwrites cch with the length
        // of the text it found.
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 64;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        if (info.fType & MFT_SEPARATOR) {
            items.push_back("-");
            continue;
        }
        items.push_back(FromWide(text) + ((info.fState & MFS_GRAYED) ? " (grey)" : ""));
    }
    return items;
}

std::vector<std::string> ReportMenuNow(const MainWindow& window) {
    HMENU menu = window.MakeReportMenu();
    std::vector<std::string> items = MenuItems(menu);
    DestroyMenu(menu);
    return items;
}

}  // namespace qolt::wintest
