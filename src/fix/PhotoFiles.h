#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qolt {

enum class ReadStatus { Read, Unreadable, TooLarge };

// The whole of a regular file, when it holds at most maxBytes.
[[nodiscard]] ReadStatus ReadWholeFile(const std::string& path, uint64_t maxBytes,
                                       std::string& bytes);

// Writes bytes to folder/name through folder/tempName, so that a run that
// dies midway leaves a hidden ".part" (which the check fails) rather than a
// cut-off photo under a real name. Never replaces an existing file. 0, or
// the errno of the failure (nothing is then left behind). The file is as private
// as original: its permission bits, at most 0640, less the umask (Windows: a
// protected DACL for the user and SYSTEM alone).
[[nodiscard]] int WriteNewFile(const std::string& folder, const std::string& name,
                               const std::string& tempName, std::string_view bytes,
                               const std::string& original);

}  // namespace qolt
