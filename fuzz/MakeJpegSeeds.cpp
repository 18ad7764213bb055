// Writes the kinds of JPEG met in photo folders into a directory, as seeds for
// the header fuzzer: baseline, progressive, grayscale, restart markers, EXIF
// before the frame, cut short after the first scan header, tables only, empty.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "JpegFixtures.h"

namespace {

// A camera's APP1 segment: "Exif\0\0", a little-endian TIFF header and one
// IFD entry for orientation, placed directly after SOI.
std::string WithExif(const std::string& j) {
    const std::string tiff("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26);
    return qolt::test::WithApp1(j, std::string("Exif\0\0", 6) + tiff);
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
    using qolt::test::MakeJpeg;
    using qolt::test::TruncateAfterFirstScanHeader;
    const std::string baseline = MakeJpeg({.Width = 39, .Height = 57, .Quality = 50});
    Write(dir, "baseline.jpg", baseline);
    Write(dir, "progressive.jpg", MakeJpeg({.Width = 39, .Height = 57, .Progressive = true}));
    Write(dir, "gray.jpg", MakeJpeg({.Width = 16, .Height = 16, .Gray = true}));
    Write(dir, "restart.jpg", MakeJpeg({.Width = 32, .Height = 24, .RestartInterval = 1}));
    Write(dir, "one-pixel.jpg", MakeJpeg({.Width = 1, .Height = 1}));
    Write(dir, "exif-before-frame.jpg", WithExif(baseline));
    Write(dir, "truncated-after-sos.jpg", TruncateAfterFirstScanHeader(baseline));
    Write(dir, "photo-size-truncated.jpg",
          TruncateAfterFirstScanHeader(MakeJpeg({.Progressive = true})));
    Write(dir, "tables-only.jpg", qolt::test::MakeTablesOnlyJpeg());
    Write(dir, "empty.jpg", "");
    return 0;
}
