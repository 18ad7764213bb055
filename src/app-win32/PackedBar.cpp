/*
 * Three child controls share one life: they are made hidden and without size, so they need SetFont
 * and Arrange before ShowArchive brings them up. The full path given to ShowArchive is kept, and
 * ShowCopied later displays it in the same text control.
 */
#include "PackedBar.h"

#include "ReportCommands.h"
#include "platform/Path.h"
#include "platform/WidePath_win.h"
#include "resource.h"
#include "window-text/FormStretch.h"

namespace qolt {
namespace {

// In pixels at 96 dpi, where the progress line stands during a run.
constexpr PlaceRect TextPlace{16, 314, 472, 19};
constexpr PlaceRect OpenPlace{496, 310, 105, 25};
constexpr PlaceRect CopyPlace{608, 310, 75, 25};
// The width, before scaling, that Arrange hands to Stretched as its lower limit.
constexpr int Least = 40;

// WS_VISIBLE is left out, so a new control stays unseen until Show. The dialog is its parent and
// destroys it.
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

void PackedBar::SetFont(HFONT font) {
    for (HWND control : {Text, OpenFolderButton, CopyPathButton})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void PackedBar::Arrange(UINT dpi, int dx, int dy) {
    // At 144 dpi the first button's left edge of 496 becomes 744.
    const auto scaled = [dpi](int value) { return MulDiv(value, static_cast<int>(dpi), 96); };
    const auto place = [&](HWND control, const PlaceRect& p, unsigned follows) {
        // The designed places are scaled here but dx and dy are not, so they must come in pixels
        // of the given dpi.
        const PlaceRect r =
            Stretched({scaled(p.Left), scaled(p.Top), scaled(p.Width), scaled(p.Height)}, follows,
                      dx, dy, scaled(Least));
        MoveWindow(control, r.Left, r.Top, r.Width, r.Height, TRUE);
    };
    place(Text, TextPlace, KeepsFoot | Widens);
    place(OpenFolderButton, OpenPlace, KeepsFoot | KeepsRight);
    place(CopyPathButton, CopyPlace, KeepsFoot | KeepsRight);
}

void PackedBar::ShowArchive(const std::string& path) {
    // Kept unaltered; only the displayed text goes through WindowSafeName.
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
