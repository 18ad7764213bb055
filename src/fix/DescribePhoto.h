#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qolt {

// One photo as its file is now, for the window's thumbnail beside the report.
struct PhotoFacts {
    bool Readable = false;  // the file could be opened and read
    uint64_t Bytes = 0;
    uint64_t KiloBytes = 0;  // as the report counts them when over the limit, else rounded up
    bool MeetsSize = false;  // at most 1048576 bytes
    bool IsJpeg = false;     // passes the check's type test: JPEG by name and by content
    bool Decodable = false;  // an image of an accepted kind whose pixels decode
    std::string Kind;        // "JPEG", "PNG", "BMP" ...; empty when not an image
    uint32_t Width = 0, Height = 0;  // stored size: what the check measures
    int Orientation = 1;             // EXIF orientation, 1 when none
    bool MeetsProportion = false;    // Width x Height in the 390:567 band
    bool Complete = true;            // not a JPEG stream that ends before its end-of-image marker
    std::string Problem;             // why it cannot be shown (Chinese), else empty

    // The photo as a viewer shows it (orientation applied), fitted into the
    // requested box: 8-bit RGB rows without padding. Empty without pixels.
    uint32_t ThumbnailWidth = 0, ThumbnailHeight = 0;
    std::vector<uint8_t> ThumbnailRgb;
};

// Reads and decodes the file at path; never throws for a bad file. With a
// box of 0 no thumbnail is made (the pixels are still decoded to prove them).
// Safe to call from any thread, several at once.
PhotoFacts DescribePhoto(const std::string& path, uint32_t thumbnailBox);

// One line for the operator, e.g. "JPEG 480×640 像素，35 KB。比例不符。系统需要：…",
// what is wrong said first; the size as the check measures it, and as shown
// when the EXIF orientation turns the picture on its side. Both windows' caption.
std::string PhotoFactsText(const PhotoFacts& facts);

}  // namespace qolt
