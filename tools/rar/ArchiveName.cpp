#include "ArchiveName.h"

#include <cstdint>

#include "platform/TerminalText.h"
#include "platform/Text.h"

namespace qolt {

std::string ArchiveName(std::string_view diskName) {
    std::string out;
    out.reserve(diskName.size());
    for (size_t i = 0; i < diskName.size();) {
        const Utf8Step step = DecodeUtf8(diskName, i);
        if (step.Valid) {
            out.append(diskName.substr(i, step.Length));
            i += step.Length;
            continue;
        }
        AppendUtf8(out, 0xE000 + static_cast<uint8_t>(diskName[i]));
        ++i;
    }
    return out;
}

std::string Printable(std::string_view name) {
    // A stray byte above the C1 range is a printable letter to an 8-bit terminal.
    return TerminalSafe(name, {.KeepStrayHighBytes = true});
}

}  // namespace qolt
