// The documentation's screenshots of the Win32 window, run by
// scripts/screenshot-windows under Xvfb and wine's desktop:
//   window_shot_win32.exe READY-FILE [fix|photo|batch|resized]
// Checks a prepared folder with a failure and a warning in it (a finished run
// with red lines), writes READY-FILE once the report is shown, and stays open
// until the window is closed. With fix, the offer to fix is taken and
// READY-FILE written once the fix's summary is asked about, in its box; with
// photo, once the photo of the warning's entry is shown beside it; with
// resized, once the window has been made larger than designed; with batch, a
// parent of six exam sites is run as a batch instead, and READY-FILE written
// once its summary is shown with the failed site's row chosen.
#include <objbase.h>
#include <richedit.h>
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <memory>
#include <string>

#include "JpegFixtures.h"
#include "WinTempDir.h"
#include "app-win32/BatchView.h"
#include "app-win32/FolderPicker.h"
#include "app-win32/MainWindow.h"
#include "app-win32/PhotoPopup.h"
#include "app-win32/RichEditReportView.h"
#include "app-win32/resource.h"
#include "platform/WidePath_win.h"

namespace {

class FixedPicker : public qolt::FolderPicker {
  public:
    explicit FixedPicker(std::string folder) : Folder(std::move(folder)) {}
    bool PickFolder(HWND, const std::wstring&, const std::string&, std::string& folder) override {
        folder = Folder;
        return true;
    }
    std::string Folder;
};

void Announce(const wchar_t* readyFile) {
    HANDLE ready = CreateFileW(readyFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
}

// The offer after the run is answered here; the fix's summary (with fix) goes to
// the real box once the shot is announced.
class ShotQuestion : public qolt::QuestionBox {
  public:
    ShotQuestion(bool fix, const wchar_t* readyFile) : Fix(fix), ReadyFile(readyFile) {}
    bool Ask(HWND owner, const std::wstring& title, const std::string& text) override {
        if (++Asked == 1) return Fix;
        Announce(ReadyFile);
        qolt::MessageQuestionBox box;
        return box.Ask(owner, title, text);
    }

  private:
    bool Fix;
    const wchar_t* ReadyFile;
    int Asked = 0;
};

// Six sites of 37 to 72 photos; the third has a photo that fails, the fifth one
// that warns.
std::string MakeSites(const qolt::test::WinTempDir& photos) {
    const std::string parent = photos / "2026年秋季";
    qolt::test::MakeWinDirectory(parent);
    const std::string photo = qolt::test::MakeJpeg({390, 567});
    for (int site = 1; site <= 6; ++site) {
        char name[32];
        std::snprintf(name, sizeof name, "\\第%02d考点", site);
        const std::string folder = parent + name;
        qolt::test::MakeWinDirectory(folder);
        for (int i = 1; i <= 30 + site * 7; ++i) {
            char file[32];
            std::snprintf(file, sizeof file, "\\考生%03d.jpg", i);
            qolt::test::WriteWinFile(folder + file, photo);
        }
        if (site == 3) qolt::test::WriteWinFile(folder + "\\张三.jpg", "not a jpeg at all");
        if (site == 5)
            qolt::test::WriteWinFile(folder + "\\王五.jpg", qolt::test::MakeJpeg({480, 640}));
    }
    return parent;
}

// The photo of the warning's entry, as a mouse would ask for it: the pointer
// is put over the entry and clicks it. A move of the pointer elsewhere, or the
// window losing activation, hides the photo and drops a reading still going,
// so the click is made again each second until the photo is shown.
class PhotoShot {
  public:
    explicit PhotoShot(qolt::MainWindow& window) : Window(window) {}
    void Start() {
        Click();
        SetTimer(Window.Form1, ClickAgain, 1000, nullptr);
    }
    // True once the message was the shot's own timer.
    bool Handle(const MSG& message) {
        if (message.message != WM_TIMER || message.hwnd != Window.Form1 ||
            message.wParam != ClickAgain)
            return false;
        if (Window.Preview().IsShown())
            KillTimer(Window.Form1, ClickAgain);
        else
            Click();
        return true;
    }

  private:
    static constexpr UINT_PTR ClickAgain = 0x53484F54;
    void Click() {
        const size_t at = Window.View().Text().find("李四.jpg");
        POINTL point{};
        SendMessageW(Window.RichEdit1, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&point),
                     Window.View().ControlPosition(at));
        POINT client{point.x + 20, point.y + 6}, screen = client;
        ClientToScreen(Window.RichEdit1, &screen);
        SetCursorPos(screen.x, screen.y);
        SendMessageW(Window.RichEdit1, WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
    }
    qolt::MainWindow& Window;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc == 3 ? argv[2] : L"";
    const bool fix = mode == L"fix", photo = mode == L"photo", resized = mode == L"resized",
               batch = mode == L"batch";
    if (argc != 2 && !fix && !photo && !resized && !batch) {
        std::fprintf(stderr, "usage: window_shot_win32 READY-FILE [fix|photo|batch|resized]\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    LoadLibraryW(L"Msftedit.dll");
    SetEnvironmentVariableW(L"QOLT_ARCHIVE_PASSWORD", L"shot-only");

    // A new prefix may not have made its temporary folder yet.
    wchar_t temp[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, temp)) CreateDirectoryW(temp, nullptr);
    qolt::test::WinTempDir program("程序");
    qolt::test::WinTempDir photos("照片");
    const std::string folder = photos / "考场01";
    qolt::test::MakeWinDirectory(folder);
    qolt::test::WriteWinFile(folder + "\\张三.jpg", qolt::test::MakeJpeg({390, 567}));
    qolt::test::WriteWinFile(folder + "\\李四.jpg", qolt::test::MakeJpeg({480, 640}));
    qolt::test::WriteWinFile(folder + "\\王五.jpg", "not a jpeg at all");
    qolt::test::WriteWinFile(folder + "\\说明.txt", "not a photo");

    FixedPicker picker(batch ? MakeSites(photos) : folder);
    qolt::MessageErrorBox box;
    bool ended = false;
    bool batchEnded = false;
    // With batch the first question is the batch's.
    ShotQuestion question(fix || batch, argv[1]);
    qolt::WindowSeams seams;
    seams.Question = &question;
    seams.RunEnded = [&ended] { ended = true; };
    seams.BatchEnded = [&batchEnded] { batchEnded = true; };
    qolt::MainWindow window(GetModuleHandleW(nullptr), picker, box, program.Path() + "\\",
                            L"Photopack", std::move(seams));
    ShowWindow(window.Form1, SW_SHOWNORMAL);
    for (int id : {IDC_BUTTON1, IDC_BUTTON2}) {
        SendMessageW(window.Form1, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window.Form1, id)));
        if (batch) break;  // 浏览 alone: the question starts the batch
    }
    PhotoShot photoShot(window);
    bool started = false, announced = false;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (photoShot.Handle(message)) continue;
        if (!window.Form1 || !IsDialogMessageW(window.Form1, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (!window.Form1 || fix || announced) continue;
        if (started && photo && window.Preview().IsShown()) {
            announced = true;
            Announce(argv[1]);
        }
        if (batchEnded) {
            announced = true;
            LVITEMW row{};
            row.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            row.state = LVIS_SELECTED | LVIS_FOCUSED;
            SendMessageW(window.Summary().Sites, LVM_SETITEMSTATE, 2,
                         reinterpret_cast<LPARAM>(&row));
            SetFocus(window.Summary().Sites);
            Announce(argv[1]);
            continue;
        }
        // The run's end is seen once its report, and the offer after it, are done.
        if (!ended || started) continue;
        started = true;
        if (photo) {
            photoShot.Start();
            continue;
        }
        if (resized) {
            // Wider and taller than designed, within wine's desktop.
            RECT outer;
            GetWindowRect(window.Form1, &outer);
            SetWindowPos(window.Form1, nullptr, 40, 40, outer.right - outer.left + 220,
                         outer.bottom - outer.top + 200, SWP_NOZORDER);
        }
        announced = true;
        Announce(argv[1]);
    }
    CoUninitialize();
    return 0;
}
