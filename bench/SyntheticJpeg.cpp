/*
 * Builds a repeatable test photo in memory from one seeded generator. The optional EXIF block
 * draws from it first, then the subject's position and the noise state, and the padding last. So a
 * change of ExifBytes can alter the picture, while TargetBytes leaves it alone. Rows are encoded
 * one at a time, and the padding is spliced into the finished stream.
 */
#include "SyntheticJpeg.h"

#include <random>
#include <stdexcept>
#include <vector>

#include "JpegWriter.h"

namespace qolt::bench {
namespace {

// A segment's 16-bit length counts its own two bytes, which leaves 65535 - 2 for data.
constexpr size_t MaxSegmentPayload = 65533;

std::string RandomBytes(std::mt19937_64& rng, size_t count) {
    std::string out(count, '\0');
    // One draw fills eight bytes, low byte first; for a count of 10 the second draw gives only
    // two.
    for (size_t i = 0; i < count; i += 8) {
        const uint64_t word = rng();
        for (size_t b = 0; b < 8 && i + b < count; ++b)
            out[i + b] = static_cast<char>(word >> (8 * b));
    }
    return out;
}

// Camera files carry their EXIF block in one APP1 segment; the bulk is a thumbnail.
std::string ExifPayload(std::mt19937_64& rng, size_t bytes) {
    // The explicit length keeps the embedded NULs. These 14 bytes are written even when fewer are
    // asked for.
    std::string payload("Exif\0\0II*\0\x08\0\0\0", 14);
    if (bytes > payload.size()) payload += RandomBytes(rng, bytes - payload.size());
    if (payload.size() > MaxSegmentPayload) payload.resize(MaxSegmentPayload);
    return payload;
}

// Comment segments just before EOI grow a file without touching what a header reader sees.
void PadBeforeEnd(std::string& jpeg, size_t target, std::mt19937_64& rng) {
    if (jpeg.size() >= target || jpeg.size() < 4) return;
    jpeg.resize(jpeg.size() - 2);  // drop EOI
    // Leaves room for the EOI put back below: 1000 bytes grown to 1100 are 998 here, so 100 are
    // missing.
    size_t missing = target - jpeg.size() - 2;
    while (missing > 0) {
        if (missing < 4) {  // a segment needs 4 bytes at least; overshoot by a few
            missing = 4;
        }
        const size_t payload = std::min(missing - 4, MaxSegmentPayload);
        jpeg += '\xFF';
        jpeg += '\xFE';
        jpeg += static_cast<char>((payload + 2) >> 8);
        jpeg += static_cast<char>((payload + 2) & 0xFF);
        jpeg += RandomBytes(rng, payload);
        missing -= payload + 4;
    }
    jpeg += "\xFF\xD9";
}

}  // namespace

std::string MakeSyntheticJpeg(const SyntheticJpegSpec& shape) {
    std::mt19937_64 rng(shape.Seed);
    test::JpegWriter writer(shape.Width, shape.Height, 3, JCS_RGB, shape.Quality);
    if (shape.Progressive) jpeg_simple_progression(&writer.Info());
    // Without the JFIF APP0 segment, the EXIF segment can come directly after SOI.
    if (shape.ExifBytes > 0) writer.Info().write_JFIF_header = FALSE;
    writer.Start();
    if (shape.ExifBytes > 0) {
        const std::string exif = ExifPayload(rng, shape.ExifBytes);
        jpeg_write_marker(&writer.Info(), JPEG_APP0 + 1,
                          reinterpret_cast<const JOCTET*>(exif.data()),
                          static_cast<unsigned>(exif.size()));
    }

    // A lit face-like blob on a gradient backdrop, plus sensor noise.
    const int w = shape.Width, h = shape.Height;
    const int cx = w / 2 + static_cast<int>(rng() % 21) - 10, cy = h * 2 / 5;
    const int r2 = (w / 3) * (w / 3);
    const int amp = shape.NoiseAmplitude;
    // Xorshift would stay at zero forever, so the lowest bit is set.
    uint64_t state = rng() | 1;
    std::vector<JSAMPLE> row(static_cast<size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int dx = x - cx, dy = y - cy;
            // The 2/3 stretches the circle into an upright ellipse: at width 390 it reaches about
            // 130 pixels sideways and 159 up or down.
            const bool face = dx * dx + dy * dy * 2 / 3 < r2;
            int base[3] = {face ? 220 : 60 + (x * 120) / w, face ? 180 : 90 + (y * 100) / h,
                           face ? 150 : 200 - (y * 80) / h};
            for (int c = 0; c < 3; ++c) {
                int v = base[c];
                if (amp > 0) {
                    state ^= state << 13;
                    state ^= state >> 7;
                    state ^= state << 17;
                    // An amplitude of 8 gives state % 17 - 8, which is -8 to 8.
                    v += static_cast<int>(state % static_cast<uint64_t>(2 * amp + 1)) - amp;
                }
                // Clamped before the cast, as 260 would otherwise wrap to 4.
                row[static_cast<size_t>(x) * 3 + c] = static_cast<JSAMPLE>(v < 0     ? 0
                                                                           : v > 255 ? 255
                                                                                     : v);
            }
        }
        writer.WriteRow(row.data());
    }
    std::string out = writer.Finish();
    PadBeforeEnd(out, shape.TargetBytes, rng);
    return out;
}

}  // namespace qolt::bench
