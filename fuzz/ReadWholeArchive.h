#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qolt::fuzz {

// The password the seed archives are made with.
inline constexpr char SeedPassword[] = "fuzzseed0123456789abcd";

// Reads an archive held in memory as the extractor's test does: open, then
// every entry's header and data, carrying on past per-entry failures.
void ReadWholeArchive(const uint8_t* data, size_t size, const std::string& password);

}  // namespace qolt::fuzz
