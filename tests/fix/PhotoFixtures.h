#pragma once

#include <cstdint>
#include <string>

#include <vips/vips8>

#include "fix/ImageLibrary.h"

namespace qolt::test {

// Images the fix tests feed in, made here: libvips for PNG, noise and EXIF,
// libjpeg for CMYK, a few lines for BMP (the decoder under test is not ours).

// A mid-grey 8-bit sRGB picture.
vips::VImage Grey(int width, int height);

// image with a bright red block painted over it.
vips::VImage WithRedBlock(const vips::VImage& image, int x, int y, int width, int height);

// A mid-grey picture with a bright red bar across rows [markTop, markTop+markHeight).
vips::VImage GreyWithRedBar(int width, int height, int markTop, int markHeight);

// Noise at quality 98: a few megabytes for a couple of megapixels.
std::string MakeNoisyJpeg(int width, int height, uint64_t seed);

std::string MakePng(const vips::VImage& image);
std::string MakeJpeg(const vips::VImage& image, int quality = 90);

// image saved as a JPEG whose EXIF says orientation (1..8).
std::string MakeOrientedJpeg(const vips::VImage& image, int orientation);

// A 24-bit BMP of image (three 8-bit bands).
std::string MakeBmp(const vips::VImage& image);

// A CMYK JPEG as Photoshop writes them (Adobe marker, inverted samples): no ink
// on the left half, full black on the right.
std::string MakeCmykJpeg(int width, int height);

// A CMYK JPEG (Adobe, inverted samples) of patches of many inks, at quality
// 95, with icc embedded unless it is empty.
std::string MakeCmykPatches(int width, int height, const std::string& icc);

// An sRGB picture of patches of many colours, light and dark.
vips::VImage ColourPatches(int width, int height);

// image (8-bit sRGB) saved as a JPEG at quality 95 with icc embedded as it is.
std::string MakeJpegWithProfile(const vips::VImage& image, const std::string& icc);

// Small valid JPEG streams of codings that libjpeg's 8-bit decoder does not
// read: a 12-bit extended (SOF1) one and a lossless (SOF3) one, 8x8 grey.
std::string Make12BitJpeg();
std::string MakeLosslessJpeg();

// Decodes bytes that must be an image.
vips::VImage Decode(const std::string& bytes);

// An 8-bit image's pixels as the image library takes them.
PhotoPixels PixelsOf(const vips::VImage& image);

// The frame marker of a JPEG stream (0xC0 baseline, 0xC2 progressive ...), 0 when none.
int JpegFrameMarker(const std::string& jpeg);

// Whether the stream holds an APP1 (EXIF/XMP) or APP2 (ICC) segment.
bool HasMetadataSegment(const std::string& jpeg);

}  // namespace qolt::test
