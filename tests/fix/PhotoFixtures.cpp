#include "PhotoFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

namespace qolt::test {
namespace {

using vips::VImage;

std::string Save(const VImage& image, const char* suffix, vips::VOption* options) {
    void* buffer = nullptr;
    size_t size = 0;
    image.write_to_buffer(suffix, &buffer, &size, options);
    std::string bytes(static_cast<const char*>(buffer), size);
    g_free(buffer);
    return bytes;
}

void PutLittle(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

VImage Grey(int width, int height) {
    return (VImage::black(width, height, VImage::option()->set("bands", 3)) + 128)
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

VImage WithRedBlock(const VImage& image, int x, int y, int width, int height) {
    const VImage red = (VImage::black(width, height, VImage::option()->set("bands", 3)) +
                        std::vector<double>{255, 0, 0})
                           .cast(VIPS_FORMAT_UCHAR);
    return image.insert(red, x, y).copy(
        VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

VImage GreyWithRedBar(int width, int height, int markTop, int markHeight) {
    return WithRedBlock(Grey(width, height), 0, markTop, width, markHeight);
}

std::string MakeNoisyJpeg(int width, int height, uint64_t seed) {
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
    VImage tagged = image.copy();
    tagged.set(VIPS_META_ORIENTATION, orientation);
    return Save(tagged, ".jpg", VImage::option()->set("Q", 90));
}

std::string MakeBmp(const VImage& image) {
    const VImage pixels = image.cast(VIPS_FORMAT_UCHAR).copy_memory();
    const int width = pixels.width(), height = pixels.height();
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const auto* data = static_cast<const uint8_t*>(pixels.data());
    std::string out = "BM";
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
        std::string row(static_cast<size_t>(rowBytes), '\0');
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = data + (static_cast<size_t>(y) * width + x) * 3;
            row[x * 3 + 0] = static_cast<char>(p[2]);
            row[x * 3 + 1] = static_cast<char>(p[1]);
            row[x * 3 + 2] = static_cast<char>(p[0]);
        }
        out += row;
    }
    return out;
}

std::string MakeCmykJpeg(int width, int height) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * 4);
    for (int x = 0; x < width; ++x) {
        // Inverted, as Adobe stores them: 255 is no ink, 0 is full ink.
        const bool right = x >= width / 2;
        row[x * 4 + 0] = 255;
        row[x * 4 + 1] = 255;
        row[x * 4 + 2] = 255;
        row[x * 4 + 3] = right ? 0 : 255;
    }
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<char*>(buffer), size);
    free(buffer);
    return out;
}

VImage Decode(const std::string& bytes) {
    return VImage::new_from_buffer(bytes, "").copy_memory();
}

int JpegFrameMarker(const std::string& jpeg) {
    size_t i = 2;
    while (i + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[i]) == 0xFF) {
        const int marker = static_cast<unsigned char>(jpeg[i + 1]);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return marker;
        const size_t length = (static_cast<unsigned char>(jpeg[i + 2]) << 8) |
                              static_cast<unsigned char>(jpeg[i + 3]);
        i += 2 + length;
    }
    return 0;
}

bool HasMetadataSegment(const std::string& jpeg) {
    size_t i = 2;
    while (i + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[i]) == 0xFF) {
        const int marker = static_cast<unsigned char>(jpeg[i + 1]);
        if (marker == 0xE1 || marker == 0xE2) return true;
        if (marker == 0xDA) return false;
        const size_t length = (static_cast<unsigned char>(jpeg[i + 2]) << 8) |
                              static_cast<unsigned char>(jpeg[i + 3]);
        i += 2 + length;
    }
    return false;
}

}  // namespace qolt::test
