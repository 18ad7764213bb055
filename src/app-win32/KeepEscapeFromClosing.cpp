/*
 * Subclasses the control so that Escape's key and character messages end here, while every other
 * message goes on to the control.
 */
#include "KeepEscapeFromClosing.h"

#include <commctrl.h>

namespace qolt {
namespace {

LRESULT CALLBACK IgnoreEscape(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR) {
    switch (message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
            if (wParam == VK_ESCAPE) return 0;
            break;
        case WM_NCDESTROY:
            // Last message the window gets; function and id must match those given to
            // SetWindowSubclass.
            RemoveWindowSubclass(control, IgnoreEscape, 0);
            break;
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

}  // namespace

void KeepEscapeFromClosing(HWND richEdit) {
    SetWindowSubclass(richEdit, IgnoreEscape, 0, 0);
}

}  // namespace qolt
