/*
 * Adds the final full stop, comparing the byte as unsigned so that text ending in Chinese gets one
 * too.
 */
#include "ErrorBoxText.h"

namespace qolt {

std::string ErrorBoxText(std::string_view text) {
    std::string shown(text);
    if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') shown += '.';
    return shown;
}

}  // namespace qolt
