#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qolt::bench {

struct SyntheticJpegSpec {
    int Width = 390;
    int Height = 567;
    int Quality = 85;
    bool Progressive = false;
    int NoiseAmplitude = 8;  // 0..127; more noise, bigger stream
    size_t ExifBytes = 0;    // an APP1 segment of about this size before the frame; 0 for none
    size_t TargetBytes = 0;  // padded up to this with comments before EOI; 0 for no padding
    uint64_t Seed = 1;
};

// A real libjpeg stream of a gradient with noise, shaped like a camera or scanner photo.
std::string MakeSyntheticJpeg(const SyntheticJpegSpec& shape);

}  // namespace qolt::bench
