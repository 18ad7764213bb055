#pragma once

#include <string>
#include <string_view>

namespace qolt {

// The EXIF orientation (1..8) that a JPEG stream's APP1 segment holds; 1 when
// it holds none or an unreadable one.
int JpegExifOrientation(std::string_view jpeg);

// The ICC profile that a JPEG stream's APP2 segments carry, its chunks put
// together by their sequence numbers as libjpeg's readers do; empty when
// there is none.
std::string JpegIccProfile(std::string_view jpeg);

// Whether a JPEG stream reaches its end-of-image marker after its first
// scan: a file cut short does not, and a decoder would quietly fill the
// missing rows with grey.
bool JpegReachesItsEnd(std::string_view jpeg);

}  // namespace qolt
