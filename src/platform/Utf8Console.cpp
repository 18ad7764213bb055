/*
 * Construction and destruction do nothing here; output passes through unchanged.
 */
#include "Utf8Console.h"

namespace qolt {

Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

}  // namespace qolt
