#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "FixPhotos.h"

namespace qolt {

// "已修正 N 张，原样复制 N 张，无法修正 N 张。"
std::string FixCountsText(const FixResult& result);

using ShowName = std::function<std::string(std::string_view)>;

// What the operator reads at the end, lines ending in LF: the counts, where
// the corrected copies are, each photo that could not be fixed with its
// reason (unless withNotFixed is false), and what else was copied; or why
// nothing was done. Each name, path and reason (which may hold a name)
// passes through showName first.
std::string FixSummaryText(
    const FixResult& result,
    const ShowName& showName = [](std::string_view name) { return std::string(name); },
    bool withNotFixed = true);

}  // namespace qolt
