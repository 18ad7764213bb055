/*
 * A window subclass on the control swallows both the press that opens the menu and that key's
 * later release. The key awaited is kept between the two in a heap WPARAM, which lives until the
 * control is destroyed.
 */
#include "MenuKeys.h"

#include <commctrl.h>

namespace qolt {
namespace {

bool IsMenuPress(WPARAM key) {
    return key == VK_APPS || (key == VK_F10 && GetKeyState(VK_SHIFT) < 0);
}

LRESULT CALLBACK OpenMenu(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                          DWORD_PTR data) {
    // The key whose release is still to come after it opened the menu.
    auto& pressed = *reinterpret_cast<WPARAM*>(data);
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (!IsMenuPress(wParam)) break;
            pressed = wParam;
            // Sent after pressed is set, since a menu run by the parent may take in the release
            // before this call returns.
            SendMessageW(GetParent(control), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(control),
                         static_cast<LPARAM>(-1));
            return 0;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (wParam != pressed) break;
            pressed = 0;
            return 0;
        case WM_NCDESTROY:
            // Past this message no call can come that would read the freed key.
            RemoveWindowSubclass(control, OpenMenu, 0);
            delete &pressed;
            break;
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

}  // namespace

void OpenMenuFromKeyboard(HWND control) {
    SetWindowSubclass(control, OpenMenu, 0, reinterpret_cast<DWORD_PTR>(new WPARAM(0)));
}

}  // namespace qolt
