#pragma once

#include <string>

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

// The same stream cut right after its first start-of-scan header.
std::string TruncateAfterFirstScanHeader(const std::string& jpeg);

// A stream of quantisation and Huffman tables only (SOI, tables, EOI; no frame).
std::string MakeTablesOnlyJpeg();

// A minimal valid PNG (1x1).
std::string MakePng();

// Pads a JPEG to exactly size bytes with a trailing comment-free filler after
// EOI, so it stays readable; size must not be below the stream's own size.
std::string PadToSize(const std::string& jpeg, size_t size);

}  // namespace qolt::test
