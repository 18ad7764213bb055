#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "run-front/ShownRun.h"

namespace qolt {

// What the report's context menu offers at a given moment.
struct ReportMenuState {
    bool HasSelection = false;
    ReportActions Actions;
};

// 复制 and 全选, then the window's own commands as the actions allow them, with
// the IDM_* commands of resource.h.
HMENU BuildReportMenu(const ReportMenuState& state);

// The system's save dialog for a text report, starting at suggested (a full
// path); none when the operator cancels.
std::optional<std::string> ChooseReportSavePath(HWND owner, const std::string& suggested);

// text (UTF-8) as the clipboard's Unicode text.
bool CopyTextToClipboard(HWND owner, const std::string& text);

// Whether path names a file directly in folder, as Windows compares names.
bool IsInFolder(const std::string& path, const std::string& folder);

// A name from the file system as a box may show it: controls and
// bidirectional overrides and marks become "?".
std::string WindowSafeName(std::string_view name);

}  // namespace qolt
