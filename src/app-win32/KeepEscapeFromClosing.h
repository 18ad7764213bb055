#pragma once

#include <windows.h>

namespace qolt {

// A multi-line RichEdit in a dialog answers Escape by posting WM_CLOSE to the
// dialog; after this the control ignores Escape, and the dialog's own handling
// of it decides.
void KeepEscapeFromClosing(HWND richEdit);

}  // namespace qolt
