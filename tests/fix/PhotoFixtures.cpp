/*
 * Builds the pictures and encoded streams that tests feed in, and reads such streams back. libvips
 * makes and saves the ordinary images through Save, MakeBmp lays out its bytes by hand, the CMYK
 * and profiled JPEGs hand raw samples to the JPEG helpers, and TinyStream joins literal segments.
 * Encoded results are binary data in a std::string, zero bytes included, so their length is size()
 * and not the distance to a terminator.
 */
#include "PhotoFixtures.h"

#include <algorithm>
#include <vector>

#include "ColourProfiles.h"
#include "JpegFixtures.h"
#include "JpegWriter.h"
#include "fix/VipsPhotoLoading.h"

namespace qolt::test {
namespace {

using vips::VImage;

// libvips allocates the buffer and leaves it to the caller, so the bytes are copied out before
// g_free. The call also consumes options, so each save needs a fresh VOption.
std::string Save(const VImage& image, const char* suffix, vips::VOption* options) {
    void* buffer = nullptr;
    size_t size = 0;
    image.write_to_buffer(suffix, &buffer, &size, options);
    std::string bytes(static_cast<const char*>(buffer), size);
    g_free(buffer);
    return bytes;
}

void PutLittle(std::string& out, uint32_t value, int bytes) {
    // Lowest byte first: 0x1234 in 2 bytes becomes 34 12.
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

VImage Grey(int width, int height) {
    // Adding a constant yields a float image, hence the cast back to 8 bits before the bands are
    // labelled as sRGB.
    return (VImage::black(width, height, VImage::option()->set("bands", 3)) + 128)
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

VImage WithRedBlock(const VImage& image, int x, int y, int width, int height) {
    const VImage red = (VImage::black(width, height, VImage::option()->set("bands", 3)) +
                        std::vector<double>{255, 0, 0})
                           .cast(VIPS_FORMAT_UCHAR);
    // insert keeps the size of image, so a block reaching past an edge is clipped there.
    return image.insert(red, x, y).copy(
        VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

VImage GreyWithRedBar(int width, int height, int markTop, int markHeight) {
    return WithRedBlock(Grey(width, height), 0, markTop, width, markHeight);
}

std::string MakeNoisyJpeg(int width, int height, uint64_t seed) {
    // Each band gets its own seed, or the noise would be grey. Seed 1 uses 3, 4 and 5 and seed 2
    // uses 6, 7 and 8, so neighbouring seeds share no band. Values outside 0 to 255 are clipped by
    // the cast below.
    const auto band = [&](uint64_t salt) {
        return VImage::gaussnoise(width, height,
                                  VImage::option()
                                      ->set("mean", 128.0)
                                      ->set("sigma", 60.0)
                                      ->set("seed", static_cast<int>(seed * 3 + salt)));
    };
    const VImage colour =
        band(0)
            .bandjoin(band(1))
            .bandjoin(band(2))
            .cast(VIPS_FORMAT_UCHAR)
            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    return MakeJpeg(colour, 98);
}

std::string MakePng(const VImage& image) {
    return Save(image, ".png", VImage::option());
}

std::string MakeJpeg(const VImage& image, int quality) {
    return Save(image, ".jpg", VImage::option()->set("Q", quality));
}

std::string MakeOrientedJpeg(const VImage& image, int orientation) {
    // The tag goes on a copy, so the caller's image keeps its own metadata. The pixels are not
    // turned.
    VImage tagged = image.copy();
    tagged.set(VIPS_META_ORIENTATION, orientation);
    return Save(tagged, ".jpg", VImage::option()->set("Q", 90));
}

std::string MakeBmp(const VImage& image) {
    const VImage pixels = image.cast(VIPS_FORMAT_UCHAR).copy_memory();
    const int width = pixels.width(), height = pixels.height();
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and takes 16.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const auto* data = static_cast<const uint8_t*>(pixels.data());
    std::string out = "BM";
    // The headers take 14 + 40 = 54 bytes, which is also the offset of the pixels written below. A
    // 5x2 picture gives 54 + 16 * 2 = 86 bytes in all.
    PutLittle(out, 54 + rowBytes * height, 4);
    PutLittle(out, 0, 4);
    PutLittle(out, 54, 4);
    PutLittle(out, 40, 4);
    PutLittle(out, static_cast<uint32_t>(width), 4);
    PutLittle(out, static_cast<uint32_t>(height), 4);  // positive: rows bottom up
    PutLittle(out, 1, 2);
    PutLittle(out, 24, 2);
    PutLittle(out, 0, 4);
    PutLittle(out, static_cast<uint32_t>(rowBytes * height), 4);
    PutLittle(out, 2835, 4);
    PutLittle(out, 2835, 4);
    PutLittle(out, 0, 4);
    PutLittle(out, 0, 4);
    for (int y = height - 1; y >= 0; --y) {
        // Starting from zeros also fills the padding after the last pixel.
        std::string row(static_cast<size_t>(rowBytes), '\0');
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = data + (static_cast<size_t>(y) * width + x) * 3;
            // BMP stores blue, green, red, the reverse of the order in memory.
            row[x * 3 + 0] = static_cast<char>(p[2]);
            row[x * 3 + 1] = static_cast<char>(p[1]);
            row[x * 3 + 2] = static_cast<char>(p[0]);
        }
        out += row;
    }
    return out;
}

std::string MakeCmykJpeg(int width, int height) {
    JpegWriter writer(width, height, 4, JCS_CMYK, 90);
    writer.Start();
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * 4);
    for (int x = 0; x < width; ++x) {
        // Inverted, as Adobe stores them: 255 is no ink, 0 is full ink.
        const bool right = x >= width / 2;
        row[x * 4 + 0] = 255;
        row[x * 4 + 1] = 255;
        row[x * 4 + 2] = 255;
        row[x * 4 + 3] = right ? 0 : 255;
    }
    for (int y = 0; y < height; ++y) writer.WriteRow(row.data());
    return writer.Finish();
}

std::string MakeCmykPatches(int width, int height, const std::string& icc) {
    return MakeProfiledJpeg(CmykPatchInks(width, height), width, height, 4, icc);
}

VImage ColourPatches(int width, int height) {
    const std::vector<uint8_t> rgb = RgbPatches(width, height);
    // Copied, so that the image outlives the samples.
    return VImage::new_from_memory(const_cast<uint8_t*>(rgb.data()), rgb.size(), width, height, 3,
                                   VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
        .copy_memory();
}

std::string MakeJpegWithProfile(const VImage& image, const std::string& icc) {
    // Written by libjpeg itself, so that the profile goes in as it is, fitting or not.
    const VImage pixels = image.cast(VIPS_FORMAT_UCHAR).copy_memory();
    const auto* data = static_cast<const uint8_t*>(pixels.data());
    // The range covers every band, while the component count is fixed at 3, so image must have
    // exactly three bands.
    return MakeProfiledJpeg({data, data + VIPS_IMAGE_SIZEOF_IMAGE(pixels.get_image())},
                            pixels.width(), pixels.height(), 3, icc);
}

namespace {

// SOI, an optional quantisation table, the frame, Huffman tables with one
// one-bit code each, the scan header and entropy-coded data, EOI.
std::string TinyStream(std::string_view frameMarker, int precision, bool lossless) {
    using namespace std::string_literals;
    // The s suffix keeps zero bytes inside the literals; a plain literal would be cut at the first
    // one when appended.
    std::string out = "\xFF\xD8"s;
    if (!lossless) {
        out += "\xFF\xDB\x00\x83\x10"s;  // 16-bit table 0, every step 1
        for (int i = 0; i < 64; ++i) out += "\x00\x01"s;
    }
    out += frameMarker;
    // Segment lengths count their own two bytes: 11 here is 2 for the length, 1 for the precision,
    // 4 for the 8x8 size, 1 for the component count and 3 for the one component.
    out += "\x00\x0B"s;
    out += static_cast<char>(precision);
    out += "\x00\x08\x00\x08\x01\x01\x11\x00"s;
    // Sixteen counts, one code of length 1 and none longer, then its symbol 0. The code is
    // therefore a single 0 bit.
    const std::string oneCode = "\x01"s + std::string(15, '\0') + "\x00"s;
    out += "\xFF\xC4\x00\x14\x00"s + oneCode;                 // DC: category 0
    if (!lossless) out += "\xFF\xC4\x00\x14\x10"s + oneCode;  // AC: end of block
    if (lossless) {
        // Predictor 1; each of the 64 samples differs by 0 from the one before.
        out += "\xFF\xDA\x00\x08\x01\x01\x00\x01\x00\x00"s;
        // 64 samples at one 0 bit each fill exactly 8 bytes.
        out += std::string(8, '\0');
    } else {
        out += "\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00"s;
        // Two 0 bits and six ones of padding make 00111111, the whole 8x8 block.
        out += "\x3F"s;  // DC 0, end of block, padded with ones
    }
    return out + "\xFF\xD9"s;
}

}  // namespace

std::string Make12BitJpeg() {
    return TinyStream("\xFF\xC1", 12, false);
}

std::string MakeLosslessJpeg() {
    return TinyStream("\xFF\xC3", 8, true);
}

VImage Decode(const std::string& bytes) {
    // libvips decodes lazily from the caller's bytes, so copy_memory does the work now, while they
    // still exist, and a decoding error is thrown here.
    return VImage::new_from_buffer(bytes, "").copy_memory();
}

int JpegFrameMarker(const std::string& jpeg) {
    const auto frame = FindSegment(jpeg, [](const JpegSegment& s) {
        // The range C0 to CF also holds three markers that are not frames: C4 (Huffman tables), C8
        // (reserved) and CC (arithmetic coding conditions).
        return s.Marker >= 0xC0 && s.Marker <= 0xCF && s.Marker != 0xC4 && s.Marker != 0xC8 &&
               s.Marker != 0xCC;
    });
    return frame ? frame->Marker : 0;
}

bool HasMetadataSegment(const std::string& jpeg) {
    const auto found = FindSegment(jpeg, [](const JpegSegment& s) {
        // The start of scan matches too, as a stop: when it is the segment found, no metadata came
        // before the picture data and the answer is false.
        return s.Marker == 0xE1 || s.Marker == 0xE2 || s.Marker == 0xDA;
    });
    return found && found->Marker != 0xDA;
}

PhotoPixels PixelsOf(const VImage& image) {
    // The qualification is needed: a plain PixelsOf would find this function first and call itself
    // without end.
    return qolt::PixelsOf(image);
}

}  // namespace qolt::test
