#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qolt {

// CMYK that names no profile of its own, read as the Linux edition's libvips
// reads it: through libvips' fallback press profile ("Chemical proof", Graeme
// W. Gill, public domain; its device-to-PCS tables only) to XYZ, adapted to
// D65 by scaling the white, then to 8-bit sRGB. So an image library without
// that fallback (Windows Imaging Component converts such CMYK plainly) gives
// the same colours.

// The profile, as built into the program.
std::string_view FallbackCmykProfile();

// pixels CMYK pixels, 8 bits each with 0 for no ink, into pixels RGB triples.
// Safe to call from many threads at once. Throws std::runtime_error when the
// colour engine cannot start.
void FallbackCmykToSrgb(const uint8_t* cmyk, uint8_t* rgb, size_t pixels);

}  // namespace qolt
