#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run-model/ReportEntries.h"

namespace qolt {

// Whether a file's first bytes are those of an image the fix decodes (JPEG,
// PNG, BMP, GIF, TIFF, WebP, HEIF), whatever its name says.
[[nodiscard]] bool StartsLikeFixableImage(std::string_view head);

// Whether the fix could correct anything the report lists: a warning (always a
// photo that was read), or a failure whose file, read now from folder, starts
// like such an image. Reads a few bytes of each failing file until one does;
// safe on any thread. The rule behind the offer to fix, in both windows.
[[nodiscard]] bool AnyFixableImage(const std::string& folder,
                                   const std::vector<ReportEntry>& entries);

}  // namespace qolt
