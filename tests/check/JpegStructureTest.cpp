#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "JpegFixtures.h"
#include "check/JpegStructure.h"
#include "check/ReadJpegHeader.h"

namespace qolt {
namespace {

using test::JpegSpec;
using test::MakeJpeg;

const uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

struct Trap {
    jpeg_error_mgr Public;
    std::jmp_buf Jump;
    bool PrematureEnd;
};

void Fatal(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<Trap*>(cinfo->err)->Jump, 1);
}

void Note(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<Trap*>(cinfo->err)->PrematureEnd = true;
}

// A full libjpeg decode of every scan to the last line: true when it
// finished without error and without warning of a premature end.
// Kept free of objects with destructors: libjpeg leaves it by longjmp.
bool LibjpegDecodesWhole(const uint8_t* data, size_t size, JSAMPLE* row, size_t rowBytes) {
    jpeg_decompress_struct cinfo;
    Trap trap;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&trap.Public);
    trap.Public.error_exit = Fatal;
    trap.Public.emit_message = Note;
    trap.PrematureEnd = false;
    if (setjmp(trap.Jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    if (size_t{cinfo.output_width} * static_cast<size_t>(cinfo.output_components) > rowBytes)
        ERREXIT(&cinfo, JERR_WIDTH_OVERFLOW);
    while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, &row, 1);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return !trap.PrematureEnd;
}

bool LibjpegPasses(const std::string& jpeg) {
    std::vector<JSAMPLE> row(8192 * 3);
    return LibjpegDecodesWhole(Bytes(jpeg), jpeg.size(), row.data(), row.size());
}

// The check's verdict on a photo's bytes: a readable header with a width,
// and the stream reaching its end-of-image marker.
bool CheckPasses(const std::string& jpeg) {
    const auto header = ReadJpegHeader(Bytes(jpeg), jpeg.size());
    return header && header->Width > 0 && ReachesEndOfImage(Bytes(jpeg), jpeg.size());
}

// Of the first segment with that marker before the first scan's data.
size_t OffsetOf(const std::string& jpeg, int marker) {
    const auto found =
        test::FindSegment(jpeg, [&](const test::JpegSegment& s) { return s.Marker == marker; });
    return found ? found->Offset : std::string::npos;
}

// Fill bytes (0xFF) before the first scan's marker and before the end marker.
std::string WithFillBytes(const std::string& jpeg) {
    const size_t scan = OffsetOf(jpeg, 0xDA);
    std::string out = jpeg.substr(0, scan) + "\xFF\xFF\xFF" + jpeg.substr(scan);
    return out.substr(0, out.size() - 2) + "\xFF\xFF\xFF\xD9";
}

// An EXIF block with a thumbnail, itself a whole JPEG with its own end marker.
std::string WithExifThumbnail(const std::string& jpeg) {
    return test::WithApp1(jpeg, std::string("Exif\0\0", 6) + MakeJpeg({64, 48}));
}

struct Shape {
    const char* Name;
    std::string Bytes;
};

std::vector<Shape> Shapes() {
    const std::string baseline = MakeJpeg({390, 567});
    return {
        {"baseline", baseline},
        {"progressive", MakeJpeg({.Width = 390, .Height = 567, .Progressive = true})},
        {"restart markers", MakeJpeg({.Width = 390, .Height = 567, .RestartInterval = 3})},
        {"progressive with restarts",
         MakeJpeg({.Width = 200, .Height = 300, .Progressive = true, .RestartInterval = 2})},
        {"grey", MakeJpeg({.Width = 390, .Height = 567, .Gray = true})},
        {"EXIF thumbnail", WithExifThumbnail(baseline)},
        {"fill bytes before markers", WithFillBytes(baseline)},
        {"trailer after the end marker", baseline + "camera trailer" + MakeJpeg({64, 48})},
    };
}

// Every shape, cut at many points and whole: the check passes a photo exactly
// when libjpeg decodes it to its end without a premature end.
TEST(JpegStructure, AgreesWithAFullLibjpegDecodeOnEveryCut) {
    for (const Shape& shape : Shapes()) {
        SCOPED_TRACE(shape.Name);
        const std::string& whole = shape.Bytes;
        ASSERT_TRUE(LibjpegPasses(whole));
        EXPECT_TRUE(CheckPasses(whole));
        std::vector<size_t> cuts;
        const size_t step = std::max<size_t>(1, whole.size() / 301);
        for (size_t at = 0; at < whole.size(); at += step) cuts.push_back(at);
        for (size_t back = 1; back <= 6 && back <= whole.size(); ++back)
            cuts.push_back(whole.size() - back);
        int cutShort = 0;
        for (const size_t at : cuts) {
            const std::string cut = whole.substr(0, at);
            const bool libjpeg = LibjpegPasses(cut);
            EXPECT_EQ(CheckPasses(cut), libjpeg) << "cut at " << at << " of " << whole.size();
            if (!libjpeg) ++cutShort;
        }
        // The shape's own trailer aside, a cut is a broken photo.
        EXPECT_GT(cutShort, 0);
    }
}

// Stuffed zeros, fill bytes and restart markers at every position of the
// data, across the walk's sixteen-byte steps: only the whole stream reaches
// its end, and no byte of it can be dropped from the end unnoticed.
TEST(JpegStructure, StuffingAndRestartsAtEveryOffset) {
    std::string stream = std::string("\xFF\xD8\xFF\xDA\x00\x08", 6) + std::string(6, '\x01');
    for (int i = 0; i < 40; ++i) {
        stream += std::string(static_cast<size_t>(i % 17), '\x55');
        stream += i % 3 == 0   ? std::string("\xFF\x00", 2)
                  : i % 3 == 1 ? std::string("\xFF\xFF\x00", 3)
                               : std::string("\xFF\xD0", 2);
    }
    stream += "\xFF\xD9";
    EXPECT_TRUE(ReachesEndOfImage(Bytes(stream), stream.size()));
    for (size_t cut = 0; cut < stream.size(); ++cut)
        EXPECT_FALSE(ReachesEndOfImage(Bytes(stream), cut)) << cut;
    // Any other marker ends the scan; the stream then goes on from it.
    const std::string twoScans = stream.substr(0, stream.size() - 2) +
                                 std::string("\xFF\xC4\x00\x03\x00", 5) + stream.substr(2);
    EXPECT_TRUE(ReachesEndOfImage(Bytes(twoScans), twoScans.size()));
}

// Named cut points with the verdict each must get.
TEST(JpegStructure, CutPoints) {
    for (const test::CutPhoto& c : test::CutPhotos()) {
        EXPECT_EQ(CheckPasses(c.Bytes), c.Passes) << c.Name;
        EXPECT_EQ(LibjpegPasses(c.Bytes), c.Passes) << c.Name;
    }
}

}  // namespace
}  // namespace qolt
