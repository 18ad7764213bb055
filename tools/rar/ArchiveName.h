#pragma once

#include <string>
#include <string_view>

namespace qolt {

// The name stored for a name on disk. Valid UTF-8 is kept as it is; each
// byte that is not part of a valid UTF-8 sequence becomes the private-use
// character U+E000 + byte (U+E080..U+E0FF), as RAR maps such bytes, so the
// stored name is always valid UTF-8 and distinct names stay distinct.
std::string ArchiveName(std::string_view diskName);

// Bytes below 0x20 and DEL shown as "?", for console lines of hostile names.
std::string Printable(std::string_view name);

}  // namespace qolt
