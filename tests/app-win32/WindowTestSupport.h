#pragma once

// What the Win32 window's tests share: modals primed with their answers, the
// message pump that gives up on a hung run, clicks and drops as the shell and a
// mouse deliver them, the window's texts, menus and colours read back, and the
// window opened in fresh folders of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "JpegFixtures.h"
#include "WinTempDir.h"
#include "app-win32/FolderPicker.h"
#include "app-win32/MainWindow.h"
#include "app-win32/RichEditReportView.h"
#include "app-win32/resource.h"
#include "platform/WidePath_win.h"
#include "run-model/MemoryReportView.h"

namespace qolt::wintest {

using test::MakeJpeg;
using test::MakeWinDirectory;
using test::WinTempDir;
using test::WriteWinFile;

class AnsweringPicker : public FolderPicker {
  public:
    bool PickFolder(HWND, const std::wstring& title, const std::string& startFolder,
                    std::string& folder) override;
    std::optional<std::string> Answer;
    std::vector<std::wstring> Titles;
    std::vector<std::string> Starts;
};

class AnsweringQuestion : public QuestionBox {
  public:
    bool Ask(HWND, const std::wstring& title, const std::string& text) override;
    bool Answer = false;
    std::vector<bool> Answers;  // given first, one a question
    std::function<void()> DuringAsk;
    std::vector<std::pair<std::wstring, std::string>> Asked;
};

class RecordingBox : public ErrorBox {
  public:
    void Show(HWND, const std::wstring& title, const std::string& text) override;
    std::vector<std::pair<std::wstring, std::string>> Shown;
};

std::string ReadWholeFile(const std::string& path);
std::string WindowTextUtf8(HWND window);
// Whether the control itself is shown (the dialog stays hidden in these tests).
bool Shown(HWND control);

// What the core gives back for a run that was cancelled.
CheckAndPackResult CancelledResult();

// A button's click, and a menu's command, as the dialog gets them.
void Click(const MainWindow& window, int id);
void Command(const MainWindow& window, int id);

// Dispatches the window's messages until done() holds; false if nothing arrives
// for a long while (a hung run fails instead of blocking the test run).
bool PumpUntil(const std::function<bool()>& done);
bool PumpUntil(const bool& done);
// As PumpUntil, but gives up after milliseconds even while messages keep coming.
bool PumpWithin(const std::function<bool()>& done, ULONGLONG milliseconds);

// Walks the UTF-8 report and the control's own text (one CR per line end, UTF-16)
// side by side, and compares the colour of every character with the one the
// in-memory view recorded for its first byte.
void ExpectSameColours(HWND richEdit, const MemoryReportView& expected);

// An HDROP as the shell hands one over: DROPFILES, then the wide paths, each
// ending with a NUL, and one more NUL.
HGLOBAL MakeDrop(const std::vector<std::string>& paths);

// The dpi the run was started with (QOLT_EXPECT_DPI, set by the ctest entry
// that gives the prefix its LogPixels), 96 by default.
int ExpectedDpi();

// The centre of control in its dialog's client area, where a mouse would click it.
POINT CentreInDialog(HWND form, HWND control);
// Where control stands in form's client area.
RECT InClient(HWND form, HWND control);
bool Inside(const RECT& outer, const RECT& inner);
// Each control, at the centre of where it is drawn, is what the mouse finds
// there, and lies wholly inside the window's client area.
void ExpectEachAnswersTheMouse(HWND form, const std::vector<HWND>& controls);
// The window resized to area as a person would drag it there, on a screen as
// large as area.
void GrowTo(HWND form, const PlaceRect& area);
// A press and release of the left button at a point of the dialog's client
// area, sent to whichever control a mouse there would reach; that control.
HWND ClickAt(HWND form, POINT at);

// What wrong.jpg of PhotosWithAFailure holds: a JPEG's first bytes, then no picture.
inline const std::string DamagedPhoto = "\xFF\xD8\xFF no photo, only text";

// A folder of one passing photo and one that fails, a JPEG whose data is
// damaged: the fix is offered for it, and cannot correct it.
void PhotosWithAFailure(const std::string& folder);

// What a fix or a pack leaves beside the test's photo folder.
void RemoveBeside(const std::string& folder);

// The menu's items: "-" for a separator, " (grey)" after one that cannot be chosen.
std::vector<std::string> MenuItems(HMENU menu);
std::vector<std::string> ReportMenuNow(const MainWindow& window);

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

}  // namespace qolt::wintest
