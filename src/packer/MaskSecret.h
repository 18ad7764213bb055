#pragma once

#include <string>
#include <string_view>

namespace qolt {

inline constexpr std::string_view SecretMask = "***************";

// Every occurrence of secret, found left to right without overlap, replaced by
// mask; an empty secret changes nothing.
std::string MaskSecret(std::string_view text, std::string_view secret, std::string_view mask);

}  // namespace qolt
