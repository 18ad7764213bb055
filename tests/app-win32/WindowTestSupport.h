#pragma once

// What the Win32 window's tests share: modals primed with their answers, the
// message pump, clicks and drops as the shell and a mouse deliver them, and the
// window's texts, menus and colours read back.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FolderPicker.h"
#include "MainWindow.h"
#include "check/MemoryReportView.h"

namespace qolt::test {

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

// The centre of control in its dialog's client area, where a mouse would click it.
POINT CentreInDialog(HWND form, HWND control);
// A press and release of the left button at a point of the dialog's client
// area, sent to whichever control a mouse there would reach; that control.
HWND ClickAt(HWND form, POINT at);

// The menu's items: "-" for a separator, " (grey)" after one that cannot be chosen.
std::vector<std::string> MenuItems(HMENU menu);

}  // namespace qolt::test
