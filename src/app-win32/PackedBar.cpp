#include "PackedBar.h"

#include "ReportCommands.h"
#include "platform/Path.h"
#include "platform/WidePath_win.h"
#include "resource.h"

namespace qolt {
namespace {

struct Place {
    int Left, Top, Width, Height;
};
// In pixels at 96 dpi, where the progress line stands during a run.
constexpr Place TextPlace{16, 314, 472, 19};
constexpr Place OpenPlace{496, 310, 105, 25};
constexpr Place CopyPlace{608, 310, 75, 25};

HWND Child(HWND dialog, const wchar_t* kind, const wchar_t* text, DWORD style, int id) {
    HWND control = CreateWindowExW(
        0, kind, text, WS_CHILD | style, 0, 0, 0, 0, dialog,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE)), nullptr);
    // Above the report, so that a click lands on it.
    SetWindowPos(control, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return control;
}

}  // namespace

PackedBar::PackedBar(HWND dialog)
    : Text(Child(dialog, L"STATIC", L"", SS_LEFTNOWORDWRAP | SS_PATHELLIPSIS | SS_NOPREFIX,
                 IDC_PACKEDTEXT)),
      OpenFolderButton(
          Child(dialog, L"BUTTON", L"打开所在文件夹", BS_PUSHBUTTON | WS_TABSTOP, IDC_OPENFOLDER)),
      CopyPathButton(
          Child(dialog, L"BUTTON", L"复制路径", BS_PUSHBUTTON | WS_TABSTOP, IDC_COPYPATH)) {}

void PackedBar::Layout(UINT dpi, HFONT font) {
    const auto place = [dpi](HWND control, const Place& p) {
        const auto scaled = [dpi](int value) { return MulDiv(value, static_cast<int>(dpi), 96); };
        MoveWindow(control, scaled(p.Left), scaled(p.Top), scaled(p.Width), scaled(p.Height), TRUE);
    };
    place(Text, TextPlace);
    place(OpenFolderButton, OpenPlace);
    place(CopyPathButton, CopyPlace);
    for (HWND control : {Text, OpenFolderButton, CopyPathButton})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void PackedBar::ShowArchive(const std::string& path) {
    Path = path;
    SetWindowTextW(Text, ToWide("压缩包：" + WindowSafeName(ExtractFileName(path))).c_str());
    Show(true);
}

void PackedBar::ShowCopied() {
    SetWindowTextW(Text, ToWide("已复制：" + WindowSafeName(Path)).c_str());
}

void PackedBar::Hide() {
    Show(false);
}

void PackedBar::Show(bool shown) {
    Shown = shown;
    for (HWND control : {Text, OpenFolderButton, CopyPathButton})
        ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
}

}  // namespace qolt
