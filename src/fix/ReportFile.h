#pragma once

#include <string>
#include <string_view>

namespace qolt {

// The report as a UTF-8 text file: the view's text as it is, lines ending in
// CR LF as the view joins them (so Windows editors show it right too), no
// byte order mark, and every byte sequence that is not UTF-8 (a name in
// another encoding) turned into U+FFFD so that the file is valid UTF-8.
std::string ReportFileText(std::string_view viewText);

// Writes that text to path through a temporary file beside it, so a failed
// save never leaves a half report; an existing file at path is replaced.
// Empty on success, else why (Chinese).
[[nodiscard]] std::string SaveReportFile(const std::string& path, std::string_view viewText);

}  // namespace qolt
