#pragma once

#include <string>
#include <string_view>

namespace qolt {

// Why a carried tool could not be written into the tools folder at start-up.
enum class ToolWriteProblem { Denied, Quarantined, InUse, DiskFull, ReadOnlyMedium, Other };

// The start-up error for it, in Chinese: what happened, what the operator or an
// administrator does about it, and the file's path last. systemMessage is the
// system's own words for the error, shown in brackets when not empty.
[[nodiscard]] std::string ToolWriteText(ToolWriteProblem problem, std::string_view fileName,
                                        std::string_view path, std::string_view systemMessage);

}  // namespace qolt
