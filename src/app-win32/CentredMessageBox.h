#pragma once

#include <windows.h>

#include <string>

namespace qolt {

// MessageBoxW, but opened centred over owner (as far as the owner's work area
// allows) instead of where the system puts it; as MessageBoxW without a
// visible owner.
int CentredMessageBox(HWND owner, const std::wstring& text, const std::wstring& title, UINT type);

}  // namespace qolt
