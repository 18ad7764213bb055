#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qolt::test {

// ICC profiles made here with LittleCMS, and LittleCMS as the colour-managed
// reference the corrected copies are measured against; photos that carry
// them, made by libjpeg (for both systems' tests: no libvips here).

// A CMYK printer profile (Lab connection space, a 9-point table for the
// perceptual intent only) unlike any press standard: plain subtractive ink
// with a warm cast, so that converting through it and through a press
// profile give visibly different colours.
std::string MakeWarmCmykProfile();

// An RGB display profile with a table for the perceptual intent only, whose
// colours are sRGB with red, green and blue turned round (R shows as green,
// G as blue, B as red): read without it, a picture comes out in the wrong
// colours.
std::string MakeTurnedRgbProfile();

// LittleCMS's sRGB (primaries and curves) with the given ICC intent chosen in
// its header.
std::string MakeSrgbProfile(int chosenIntent);

// An RGB profile with neither a table nor primaries for reading pixels: no
// intent can convert from it.
std::string MakeRgbProfileWithoutInput();

// profile with the four bytes at offset into the data of its tag named tag
// replaced by what (its type signature at 0, a table's contents from 8).
std::string WithTagBytes(std::string profile, const char* tag, size_t into, const char* what);

// Converts 8-bit pixels (RGB, or CMYK as ink amounts, 255 full ink) through
// profile to 8-bit sRGB with the given ICC intent.
std::vector<uint8_t> ToSrgb(const std::string& profile, const std::vector<uint8_t>& pixels,
                            int channels, int intent);

// Patches of many inks, width x height: CMYK samples, 0 for no ink.
std::vector<uint8_t> CmykPatchInks(int width, int height);

// Patches of many colours, light and dark: RGB samples, red across, green
// down, blue in a checker.
std::vector<uint8_t> RgbPatches(int width, int height);

// samples (RGB, or CMYK inks, which go in inverted as Adobe stores them)
// saved by libjpeg at quality 95, with icc embedded as it is unless empty.
std::string MakeProfiledJpeg(const std::vector<uint8_t>& samples, int width, int height,
                             int channels, const std::string& icc);

}  // namespace qolt::test
