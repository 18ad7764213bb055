/*
 * Holds byte strings against the two answers given for a JPEG that does not decode: a coding that
 * is not supported, or damage. Each string goes both to the yes/no function and to the one that
 * words the reason, so the two cannot drift apart.
 */
#include <gtest/gtest.h>

#include "JpegFixtures.h"
#include "PhotoFixtures.h"
#include "fix/DecodeFailure.h"

namespace qolt {
namespace {

// Works on its own copy of the bytes. With into at 0 it changes the sample precision, the first
// byte after the frame's length; a missing marker fails the test.
std::string WithFrameByte(std::string jpeg, int marker, size_t into, char value) {
    const auto frame =
        test::FindSegment(jpeg, [&](const test::JpegSegment& s) { return s.Marker == marker; });
    if (!frame) {
        ADD_FAILURE() << "no frame " << marker;
        return jpeg;
    }
    // Two marker bytes and two length bytes come before the frame's contents, hence 4.
    jpeg[frame->Offset + 4 + into] = value;
    return jpeg;
}

TEST(DecodeFailure, OnlyCodingsWeDoNotReadAreCalledUnsupported) {
    const std::string baseline = qolt::test::MakeJpeg({.Width = 64, .Height = 64});
    const std::string twelveBit = test::Make12BitJpeg();
    // Changing a byte keeps the length, so a position found in twelveBit fits the altered copy
    // too. The string with zero bytes needs its length, 15, or it would end at the first zero.
    const std::pair<std::string, bool> cases[] = {
        {twelveBit, true},
        {test::MakeLosslessJpeg(), true},
        // The same 12-bit frame called hierarchical, and with DHP before it.
        {WithFrameByte(twelveBit, 0xC1, 0, 8).replace(twelveBit.find("\xFF\xC1"), 2, "\xFF\xC5"),
         true},
        {std::string("\xFF\xD8\xFF\xDE\x00\x0B\x08\x00\x08\x00\x08\x01\x01\x11\x00", 15), true},
        {baseline, false},
        {qolt::test::MakeJpeg({.Width = 64, .Height = 64, .Progressive = true}), false},
        {test::MakeCmykJpeg(64, 64), false},
        // A baseline frame never holds 12 bits: that is damage.
        {WithFrameByte(baseline, 0xC0, 0, 12), false},
        {WithFrameByte(twelveBit, 0xC1, 0, 8), false},
        // Cut inside the frame header, or no frame at all.
        {twelveBit.substr(0, twelveBit.find("\xFF\xC1") + 6), false},
        {"\xFF\xD8\xFF\xC0 no frame", false},
        {"\xFF\xD8\xFF\xD9", false},
        {"not a JPEG", false},
        {"", false},
    };
    for (const auto& [bytes, unsupported] : cases) {
        EXPECT_EQ(IsUnsupportedJpegCoding(bytes), unsupported)
            << testing::PrintToString(bytes.substr(0, 24));
        EXPECT_STREQ(DecodeFailureReason(bytes),
                     unsupported ? "不支持这种JPEG编码" : "图像数据已损坏，无法解码");
    }
}

}  // namespace
}  // namespace qolt
