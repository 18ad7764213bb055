#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "CheckSession.h"

namespace qolt {

inline constexpr std::string_view FailureHeader = "检查不通过：";
inline constexpr std::string_view WarningHeader = "检查警告：";

// What the report says after an entry's name, e.g. "   文件必须为JPG、JPEG类型";
// empty for a pass.
std::string ReasonText(const CheckEntry& entry);

// A name as the report shows it: U+FFFD for what is not UTF-8.
std::string ShownName(std::string_view name);

// "N) name" and the reason's text: the entry's line in its block.
std::string EntryText(const CheckEntry& entry, int32_t number);

// Told of each entry of a block: its number and where its line lies in the block.
using EntryPlaced =
    std::function<void(const CheckEntry& entry, int32_t number, size_t start, size_t length)>;

// The block of the failures (or of the warnings): its header, then one line
// per entry of that verdict numbered from 1 in the session's order, joined by
// CR LF with none at the end; empty when there is no such entry.
std::string BlockText(const CheckSession& session, CheckVerdict verdict,
                      const EntryPlaced& placed = {});

}  // namespace qolt
