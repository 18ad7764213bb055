#pragma once

#include <string>
#include <string_view>

namespace qolt {

// The name stored for a name on disk. Valid UTF-8 is kept as it is; each
// byte that is not part of a valid UTF-8 sequence becomes the private-use
// character U+E000 + byte (U+E080..U+E0FF), as RAR maps such bytes, so the
// stored name is always valid UTF-8 and distinct names stay distinct.
std::string ArchiveName(std::string_view diskName);

// A name made safe for a console line: C0 controls, DEL, C1 controls (as
// UTF-8 or as lone bytes) and the bidirectional controls U+202A..U+202E and
// U+2066..U+2069 each become "?". Everything else, Chinese included, is
// kept byte for byte.
std::string Printable(std::string_view name);

}  // namespace qolt
