#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qolt::test {

struct JpegSpec {
    int Width = 390;
    int Height = 567;
    bool Progressive = false;
    int Quality = 75;
    bool Gray = false;
    unsigned RestartInterval = 0;  // in MCUs; 0 for none
};

// A real JPEG stream made by libjpeg's compressor: a gradient image of the given size.
std::string MakeJpeg(const JpegSpec& shape);

// One marker segment of a stream: its marker, the offset of its 0xFF, and the
// length its length field gives (the field included).
struct JpegSegment {
    int Marker = 0;
    size_t Offset = 0;
    size_t Length = 0;
};

// Walks the marker segments after SOI to the first that wanted takes; none
// when the walk runs off the stream or meets bytes that are no marker.
std::optional<JpegSegment> FindSegment(const std::string& jpeg,
                                       const std::function<bool(const JpegSegment&)>& wanted);

// The same stream cut right after its first start-of-scan header.
std::string TruncateAfterFirstScanHeader(const std::string& jpeg);

// The stream with an APP1 segment of the given payload first after SOI, where
// cameras put their EXIF block.
std::string WithApp1(const std::string& jpeg, const std::string& payload);

// A stream of quantisation and Huffman tables only (SOI, tables, EOI; no frame).
std::string MakeTablesOnlyJpeg();

// Photos cut at the points that matter, and whole ones beside them: each
// with a file name, its bytes and whether the check passes it.
struct CutPhoto {
    std::string Name;
    std::string Bytes;
    bool Passes = false;
};
std::vector<CutPhoto> CutPhotos();

// A minimal valid PNG (1x1).
std::string MakePng();

// Pads a JPEG to exactly size bytes with a trailing comment-free filler after
// EOI, so it stays readable; size must not be below the stream's own size.
std::string PadToSize(const std::string& jpeg, size_t size);

}  // namespace qolt::test
