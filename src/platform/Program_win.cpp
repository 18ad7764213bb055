/*
 * Asks Windows for the running module's path, growing the buffer until the name fits, and converts
 * it to UTF-8 before the directory is cut from it.
 */
#include <windows.h>

#include <vector>

#include "Path.h"
#include "Program.h"
#include "WidePath_win.h"

namespace qolt {

std::string ProgramFilePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        // A full buffer means the name was cut short.
        if (n < buffer.size()) return FromWide(std::wstring_view(buffer.data(), n));
        // From 260 the size doubles up to 33280, the last one tried.
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::string ProgramDirectory() {
    return ExtractFileDir(ProgramFilePath());
}

}  // namespace qolt
