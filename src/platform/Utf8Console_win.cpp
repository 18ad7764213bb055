#include <windows.h>

#include "Utf8Console.h"

namespace qolt {

// GetConsoleOutputCP gives 0 without a console, which then has nothing to put back.
Utf8Console::Utf8Console() : EarlierCodePage(GetConsoleOutputCP()) {
    if (EarlierCodePage != 0) SetConsoleOutputCP(CP_UTF8);
}

Utf8Console::~Utf8Console() {
    if (EarlierCodePage != 0) SetConsoleOutputCP(EarlierCodePage);
}

}  // namespace qolt
