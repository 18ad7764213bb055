#pragma once

// What the Win32 window's tests share: seams that answer for the operator, a
// message pump that gives up on a hung run, and the window opened in fresh
// folders of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FolderPicker.h"
#include "JpegFixtures.h"
#include "MainWindow.h"
#include "RichEditReportView.h"
#include "WinTempDir.h"
#include "platform/WidePath_win.h"
#include "resource.h"
#include "run-model/MemoryReportView.h"

namespace qolt::wintest {

using test::MakeJpeg;
using test::MakeWinDirectory;
using test::WinTempDir;
using test::WriteWinFile;

class AnsweringPicker : public FolderPicker {
  public:
    bool PickFolder(HWND, const std::wstring& title, const std::string& startFolder,
                    std::string& folder) override {
        Titles.push_back(title);
        Starts.push_back(startFolder);
        if (!Answer) return false;
        folder = *Answer;
        return true;
    }
    std::optional<std::string> Answer;
    std::vector<std::wstring> Titles;
    std::vector<std::string> Starts;
};

class AnsweringQuestion : public QuestionBox {
  public:
    bool Ask(HWND, const std::wstring& title, const std::string& text) override {
        Asked.push_back({title, text});
        if (DuringAsk) DuringAsk();
        if (!Answers.empty()) {
            const bool answer = Answers.front();
            Answers.erase(Answers.begin());
            return answer;
        }
        return Answer;
    }
    bool Answer = false;
    std::vector<bool> Answers;  // given first, one a question
    std::function<void()> DuringAsk;
    std::vector<std::pair<std::wstring, std::string>> Asked;
};

class RecordingBox : public ErrorBox {
  public:
    void Show(HWND, const std::wstring& title, const std::string& text) override {
        Shown.push_back({title, text});
    }
    std::vector<std::pair<std::wstring, std::string>> Shown;
};

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(std::filesystem::path(ToWide(path)), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string WindowTextUtf8(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return FromWide(text);
}

// Whether the control itself is shown (the dialog stays hidden in these tests).
inline bool Shown(HWND control) {
    return (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

// What the core gives back for a run that was cancelled.
inline CheckAndPackResult CancelledResult() {
    CheckAndPackResult result;
    result.Cancelled = true;
    result.Outcome.Result = PackResult::Failed;
    return result;
}

inline void Click(const MainWindow& window, int id) {
    SendMessageW(window.Form1, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window.Form1, id)));
}

// Dispatches the window's messages until done() holds; false if nothing arrives
// for a long while (a hung run fails instead of blocking the test run).
inline bool PumpUntil(const std::function<bool()>& done) {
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

inline bool PumpUntil(const bool& done) {
    return PumpUntil([&done] { return done; });
}

// As PumpUntil, but gives up after milliseconds even while messages keep coming.
inline bool PumpWithin(const std::function<bool()>& done, ULONGLONG milliseconds) {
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

// Walks the UTF-8 report and the control's own text (one CR per line end, UTF-16)
// side by side, and compares the colour of every character with the one the
// in-memory view recorded for its first byte.
inline void ExpectSameColours(HWND richEdit, const MemoryReportView& expected) {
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
    EXPECT_GT(checked, 0u);
}

class Win32Window : public testing::Test {
  protected:
    Win32Window() : Program("程序"), Photos("照片"), ProgramDir(Program.Path() + "\\") {
        SetEnvironmentVariableW(L"QOLT_ARCHIVE_PASSWORD", L"考试-Pa55 \"word\"");
    }
    ~Win32Window() override {
        SetEnvironmentVariableW(L"QOLT_ARCHIVE_PASSWORD", nullptr);
        RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKey.c_str());
    }

    std::unique_ptr<MainWindow> Open(WindowSeams seams = {}) {
        if (!seams.Question) seams.Question = &Question;
        seams.SettingsKey = SettingsKey;
        if (!seams.Home) seams.Home = [this] { return Program.Path(); };
        return std::make_unique<MainWindow>(GetModuleHandleW(nullptr), Picker, Box, ProgramDir,
                                            L"Photopack", std::move(seams));
    }

    // Opens the window, chooses folder with 浏览 and presses 检查并压包; ended turns
    // true when the run has ended.
    std::unique_ptr<MainWindow> StartRun(WindowSeams seams, bool& ended,
                                         const std::string& folder) {
        seams.RunEnded = [&ended] { ended = true; };
        auto window = Open(std::move(seams));
        Picker.Answer = folder;
        Click(*window, IDC_BUTTON1);
        Click(*window, IDC_BUTTON2);
        return window;
    }

    WinTempDir Program;
    WinTempDir Photos;
    std::string ProgramDir;
    AnsweringPicker Picker;
    RecordingBox Box;
    AnsweringQuestion Question;
    // A key of each test's own, so that no remembered folder leaks between tests.
    const std::wstring SettingsKey =
        L"Software\\photopack-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
        ToWide(testing::UnitTest::GetInstance()->current_test_info()->name());
};

// The dpi the run was started with (QOLT_EXPECT_DPI, set by the ctest entry
// that gives the prefix its LogPixels), 96 by default.
inline int ExpectedDpi() {
    wchar_t value[16] = {};
    if (GetEnvironmentVariableW(L"QOLT_EXPECT_DPI", value, 16) == 0) return 96;
    return _wtoi(value);
}

// The centre of control in its dialog's client area, where a mouse would click it.
inline POINT CentreInDialog(HWND form, HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// What wrong.jpg of PhotosWithAFailure holds: a JPEG's first bytes, then no picture.
inline const std::string DamagedPhoto = "\xFF\xD8\xFF no photo, only text";

// A folder of one passing photo and one that fails, a JPEG whose data is
// damaged: the fix is offered for it, and cannot correct it.
inline void PhotosWithAFailure(const std::string& folder) {
    WriteWinFile(folder + "\\good.jpg", MakeJpeg({.Width = 390, .Height = 567}));
    WriteWinFile(folder + "\\wrong.jpg", DamagedPhoto);
}

// What a fix or a pack leaves beside the test's photo folder.
inline void RemoveBeside(const std::string& folder) {
    std::error_code ignored;
    for (const char* suffix : {"_修正", "_修正.uif", ".uif"})
        std::filesystem::remove_all(std::filesystem::path(ToWide(folder + suffix)), ignored);
}

// The menu's items: "-" for a separator, " (grey)" after one that cannot be chosen.
inline std::vector<std::string> MenuItems(HMENU menu) {
    std::vector<std::string> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[64] = {};
        MENUITEMINFOW info{};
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

inline std::vector<std::string> ReportMenuNow(const MainWindow& window) {
    HMENU menu = window.MakeReportMenu();
    std::vector<std::string> items = MenuItems(menu);
    DestroyMenu(menu);
    return items;
}

inline void Command(const MainWindow& window, int id) {
    SendMessageW(window.Form1, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

}  // namespace qolt::wintest
