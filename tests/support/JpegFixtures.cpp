/*
 * Builds JPEG and PNG byte strings in memory for tests: whole photos, photos cut at chosen places,
 * and streams with an added segment or padding. MakeJpeg compresses a generated image through
 * JpegWriter, and the other JPEG helpers mostly edit its output as plain bytes. FindSegment
 * supplies the offsets at which streams are cut.
 */
#include "JpegFixtures.h"

#include <stdexcept>
#include <vector>

#include "JpegWriter.h"

namespace qolt::test {

std::string MakeJpeg(const JpegSpec& shape) {
    const int components = shape.Gray ? 1 : 3;
    JpegWriter writer(shape.Width, shape.Height, components, shape.Gray ? JCS_GRAYSCALE : JCS_RGB,
                      shape.Quality);
    // The scan script has to be set after the writer's constructor has applied the defaults and
    // before Start, which fixes the settings.
    if (shape.Progressive) jpeg_simple_progression(&writer.Info());
    writer.Info().restart_interval = shape.RestartInterval;
    writer.Start();
    std::vector<JSAMPLE> row(static_cast<size_t>(shape.Width) * components);
    for (int y = 0; y < shape.Height; ++y) {
        for (int x = 0; x < shape.Width; ++x) {
            // Dividing by the size less one lets the last column and row reach 255: at width 390,
            // x = 389 gives 389 * 255 / 389 = 255. A size of 1 divides by 1 instead of 0. The
            // third shade wraps, so x + y = 300 gives 44. A gray image takes only the first shade.
            const JSAMPLE shades[3] = {
                static_cast<JSAMPLE>((x * 255) / (shape.Width > 1 ? shape.Width - 1 : 1)),
                static_cast<JSAMPLE>((y * 255) / (shape.Height > 1 ? shape.Height - 1 : 1)),
                static_cast<JSAMPLE>((x + y) & 0xFF)};
            for (int c = 0; c < components; ++c) row[x * components + c] = shades[c];
        }
        writer.WriteRow(row.data());
    }
    return writer.Finish();
}

std::optional<JpegSegment> FindSegment(const std::string& jpeg,
                                       const std::function<bool(const JpegSegment&)>& wanted) {
    // The walk starts behind the two SOI bytes and needs four bytes for a marker and its length.
    // It is meant for the headers up to the first scan, since coded data without length fields
    // follows that scan's header.
    for (size_t at = 2; at + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[at]) == 0xFF;) {
        JpegSegment segment;
        segment.Marker = static_cast<unsigned char>(jpeg[at + 1]);
        segment.Offset = at;
        // The length is big-endian: bytes 0x01 0x2E give 302. The casts keep bytes above 0x7F from
        // being sign-extended.
        segment.Length = (static_cast<size_t>(static_cast<unsigned char>(jpeg[at + 2])) << 8) |
                         static_cast<unsigned char>(jpeg[at + 3]);
        if (wanted(segment)) return segment;
        // The length counts its own two bytes but not the marker's, hence the extra 2.
        at += 2 + segment.Length;
    }
    return std::nullopt;
}

std::string TruncateAfterFirstScanHeader(const std::string& jpeg) {
    const auto scan = FindSegment(jpeg, [](const JpegSegment& s) { return s.Marker == 0xDA; });
    if (!scan) throw std::runtime_error("no scan header found");
    return jpeg.substr(0, scan->Offset + 2 + scan->Length);
}

std::string WithApp1(const std::string& jpeg, const std::string& payload) {
    // The field counts itself, so a 300-byte payload gives 302, written as 0x01 0x2E. Two bytes
    // hold at most 65535, which limits the payload to 65533 bytes.
    const size_t length = payload.size() + 2;
    std::string segment = "\xFF\xE1";
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xFF);
    return jpeg.substr(0, 2) + segment + payload + jpeg.substr(2);
}

std::vector<CutPhoto> CutPhotos() {
    const std::string baseline = MakeJpeg({390, 567});
    const std::string progressive = MakeJpeg({.Width = 390, .Height = 567, .Progressive = true});
    const std::string restarts = MakeJpeg({.Width = 390, .Height = 567, .RestartInterval = 4});
    const auto scan = FindSegment(baseline, [](const JpegSegment& s) { return s.Marker == 0xDA; });
    const auto firstScan =
        FindSegment(progressive, [](const JpegSegment& s) { return s.Marker == 0xDA; });
    if (!scan || !firstScan) throw std::runtime_error("no scan header found");
    // Inside entropy-coded data 0xFF is always stuffed, so the next 0xFFDA
    // after the first scan's header is the second scan's.
    const size_t secondScan = progressive.find("\xFF\xDA", firstScan->Offset + 2);
    // 0xFFD3 is the fourth restart marker, as they count from 0xFFD0; with 4 MCUs to an interval
    // it comes after 16 MCUs.
    const size_t restart = restarts.find("\xFF\xD3");
    if (secondScan == std::string::npos || restart == std::string::npos)
        throw std::runtime_error("no second scan or restart marker found");
    // The first cut keeps half the bytes from the scan header on. Dropping one byte leaves the
    // 0xFF of the end marker, and dropping two removes the marker entirely. Bytes after a complete
    // end marker do not make a photo fail.
    return {
        {"inside-first-scan.jpg",
         baseline.substr(0, scan->Offset + (baseline.size() - scan->Offset) / 2), false},
        {"between-progressive-scans.jpg", progressive.substr(0, secondScan), false},
        {"inside-restart-interval.jpg", restarts.substr(0, restart + 40), false},
        {"byte-before-end-marker.jpg", baseline.substr(0, baseline.size() - 1), false},
        {"end-marker-missing.jpg", baseline.substr(0, baseline.size() - 2), false},
        {"whole-with-trailer.jpg", baseline + std::string(5000, 'T'), true},
        {"whole-progressive.jpg", progressive, true},
    };
}

// The 8x8 size only satisfies the constructor: a stream without a frame has no place for
// dimensions.
std::string MakeTablesOnlyJpeg() {
    // Quality 75 is libjpeg's default, so these are its default tables.
    return JpegWriter(8, 8, 3, JCS_RGB, 75).TablesOnly();
}

std::string MakePng() {
    static const unsigned char png[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0D, 0x0A, 0x2D, 0xB4, 0x00,
        0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // The size is passed explicitly because the data holds zero bytes, at which a C string would
    // end.
    return std::string(reinterpret_cast<const char*>(png), sizeof png);
}

std::string PadToSize(const std::string& jpeg, size_t size) {
    // Has to come before the subtraction, which is unsigned and would wrap to a huge count. An
    // equal size adds nothing.
    if (size < jpeg.size()) throw std::runtime_error("pad target below stream size");
    return jpeg + std::string(size - jpeg.size(), '\0');
}

}  // namespace qolt::test
