// Writes the kinds of JPEG met in photo folders into a directory, as seeds for
// the header fuzzer: baseline, progressive, grayscale, restart markers, EXIF
// before the frame, cut short after the first scan header, tables only, empty.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

struct Kind {
    int Width;
    int Height;
    bool Progressive;
    bool Gray;
    int Restart;
};

std::string Compress(const Kind& k) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(k.Width);
    cinfo.image_height = static_cast<JDIMENSION>(k.Height);
    cinfo.input_components = k.Gray ? 1 : 3;
    cinfo.in_color_space = k.Gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 50, TRUE);
    if (k.Progressive) jpeg_simple_progression(&cinfo);
    cinfo.restart_interval = static_cast<unsigned>(k.Restart);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(k.Width) * cinfo.input_components);
    while (cinfo.next_scanline < cinfo.image_height) {
        for (size_t x = 0; x < row.size(); ++x)
            row[x] = static_cast<JSAMPLE>((x * 7 + cinfo.next_scanline * 3) & 0xFF);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<char*>(buffer), size);
    free(buffer);
    return out;
}

// Offset just past the first SOS segment, or 0.
size_t AfterFirstScanHeader(const std::string& j) {
    size_t i = 2;
    while (i + 4 <= j.size() && static_cast<unsigned char>(j[i]) == 0xFF) {
        const unsigned marker = static_cast<unsigned char>(j[i + 1]);
        const size_t length =
            (static_cast<unsigned char>(j[i + 2]) << 8) | static_cast<unsigned char>(j[i + 3]);
        if (marker == 0xDA) return i + 2 + length;
        i += 2 + length;
    }
    return 0;
}

// A camera's APP1 segment: "Exif\0\0", a little-endian TIFF header and one
// IFD entry for orientation, placed directly after SOI.
std::string WithExif(const std::string& j) {
    const std::string tiff("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26);
    const std::string body = std::string("Exif\0\0", 6) + tiff;
    const size_t length = body.size() + 2;
    std::string segment = "\xFF\xE1";
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xFF);
    return j.substr(0, 2) + segment + body + j.substr(2);
}

// SOI, the tables of a real stream, EOI: no frame at all.
std::string TablesOnly(const std::string& j) {
    std::string out = j.substr(0, 2);
    size_t i = 2;
    while (i + 4 <= j.size() && static_cast<unsigned char>(j[i]) == 0xFF) {
        const unsigned marker = static_cast<unsigned char>(j[i + 1]);
        const size_t length =
            (static_cast<unsigned char>(j[i + 2]) << 8) | static_cast<unsigned char>(j[i + 3]);
        if (marker == 0xDB || marker == 0xC4) out += j.substr(i, 2 + length);
        if (marker == 0xDA) break;
        i += 2 + length;
    }
    return out + "\xFF\xD9";
}

void Write(const std::string& dir, const std::string& name, const std::string& bytes) {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out << bytes;
    if (!out) {
        std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name.c_str());
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const std::string baseline = Compress({39, 57, false, false, 0});
    Write(dir, "baseline.jpg", baseline);
    Write(dir, "progressive.jpg", Compress({39, 57, true, false, 0}));
    Write(dir, "gray.jpg", Compress({16, 16, false, true, 0}));
    Write(dir, "restart.jpg", Compress({32, 24, false, false, 1}));
    Write(dir, "one-pixel.jpg", Compress({1, 1, false, false, 0}));
    Write(dir, "exif-before-frame.jpg", WithExif(baseline));
    Write(dir, "truncated-after-sos.jpg", baseline.substr(0, AfterFirstScanHeader(baseline)));
    const std::string full = Compress({390, 567, true, false, 0});
    Write(dir, "photo-size-truncated.jpg", full.substr(0, AfterFirstScanHeader(full)));
    Write(dir, "tables-only.jpg", TablesOnly(baseline));
    Write(dir, "empty.jpg", "");
    return 0;
}
