#pragma once

#include <cstdint>

namespace qolt {

// The proportion the system wants, width to height 390:567.
inline constexpr uint32_t ReferenceWidth = 390;
inline constexpr uint32_t ReferenceHeight = 567;

// How close a photo must come: scaled to the reference width, its height lies
// in this band, i.e. height/100 within 0.1 of 5.67 with 5.77 in and 5.57 out.
inline constexpr uint64_t LowestScaledHeight = 558;
inline constexpr uint64_t HighestScaledHeight = 577;

// height * 390 / width, the remainder dropped; width must not be 0.
uint64_t ScaledHeight(uint64_t width, uint64_t height);

// ScaledHeight within the band; false for a width of 0.
bool MeetsProportion(uint64_t width, uint64_t height);

}  // namespace qolt
