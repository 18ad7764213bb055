#pragma once

#include <windows.h>

namespace qolt {

// Shift+F10 and the Menu key open control's context menu: its parent gets
// WM_CONTEXTMENU from the keyboard (at -1, -1), once a press, and F10 does not
// go on to the window's menu. A RichEdit in a dialog answers neither by itself.
void OpenMenuFromKeyboard(HWND control);

}  // namespace qolt
