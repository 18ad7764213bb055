#include "JpegFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

namespace qolt::test {

std::string MakeJpeg(const JpegSpec& shape) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);

    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);

    cinfo.image_width = static_cast<JDIMENSION>(shape.Width);
    cinfo.image_height = static_cast<JDIMENSION>(shape.Height);
    const int components = shape.Gray ? 1 : 3;
    cinfo.input_components = components;
    cinfo.in_color_space = shape.Gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, shape.Quality, TRUE);
    if (shape.Progressive) jpeg_simple_progression(&cinfo);
    cinfo.restart_interval = shape.RestartInterval;
    jpeg_start_compress(&cinfo, TRUE);

    std::vector<JSAMPLE> row(static_cast<size_t>(shape.Width) * components);
    while (cinfo.next_scanline < cinfo.image_height) {
        const unsigned y = cinfo.next_scanline;
        for (int x = 0; x < shape.Width; ++x) {
            const JSAMPLE shades[3] = {
                static_cast<JSAMPLE>((x * 255) / (shape.Width > 1 ? shape.Width - 1 : 1)),
                static_cast<JSAMPLE>((y * 255) / (shape.Height > 1 ? shape.Height - 1 : 1)),
                static_cast<JSAMPLE>((x + y) & 0xFF)};
            for (int c = 0; c < components; ++c) row[x * components + c] = shades[c];
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);

    std::string out(reinterpret_cast<char*>(buffer), size);
    free(buffer);
    return out;
}

std::string TruncateAfterFirstScanHeader(const std::string& jpeg) {
    // Walk the marker segments up to SOS and cut after its header segment.
    size_t i = 2;
    while (i + 4 <= jpeg.size()) {
        if (static_cast<unsigned char>(jpeg[i]) != 0xFF) break;
        const unsigned char marker = static_cast<unsigned char>(jpeg[i + 1]);
        const size_t length = (static_cast<unsigned char>(jpeg[i + 2]) << 8) |
                              static_cast<unsigned char>(jpeg[i + 3]);
        if (marker == 0xDA) return jpeg.substr(0, i + 2 + length);
        i += 2 + length;
    }
    throw std::runtime_error("no scan header found");
}

std::string MakeTablesOnlyJpeg() {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = 8;
    cinfo.image_height = 8;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_write_tables(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<char*>(buffer), size);
    free(buffer);
    return out;
}

std::string MakePng() {
    static const unsigned char png[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0D, 0x0A, 0x2D, 0xB4, 0x00,
        0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    return std::string(reinterpret_cast<const char*>(png), sizeof png);
}

std::string PadToSize(const std::string& jpeg, size_t size) {
    if (size < jpeg.size()) throw std::runtime_error("pad target below stream size");
    return jpeg + std::string(size - jpeg.size(), '\0');
}

}  // namespace qolt::test
