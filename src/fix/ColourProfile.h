#pragma once

#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace qolt {

// What an embedded ICC profile offers for reading a photo's pixels, read
// from its header and tag table alone, so that every image library is asked
// only for conversions the profile really holds (a library asked for one it
// does not hold may quietly convert as if there were no profile).

enum class ProfileSpace { Rgb, Cmyk, Gray, Other };

// ICC rendering intents, by their numbers in the profile's header.
enum class RenderingIntent { Perceptual = 0, RelativeColorimetric = 1, Saturation = 2 };

struct ColourProfile {
    ProfileSpace Space = ProfileSpace::Other;
    // The intents to try, best first: the one the profile's maker chose, then
    // perceptual, relative colorimetric and saturation, each only when the
    // profile has a table or primaries for reading with it. Absolute
    // colorimetric is never offered: it would tint white with the paper.
    // Empty when the profile cannot be read from at all.
    std::vector<RenderingIntent> Intents;
};

// None when icc is not a well-formed ICC profile (its size, signature or tag
// table out of order).
[[nodiscard]] std::optional<ColourProfile> ReadColourProfile(std::string_view icc);

// A photo's embedded profile could be applied with none of the intents it
// offers, or does not fit the photo's pixels: its colours are unknown.
class ColourConversionError : public std::runtime_error {
  public:
    ColourConversionError() : std::runtime_error("the embedded colour profile cannot be applied") {}
};

// The intents to read pixels of space through icc with, best first. Throws
// ColourConversionError when icc is no profile for such pixels or offers none.
[[nodiscard]] std::vector<RenderingIntent> IntentsToRead(std::string_view icc, ProfileSpace pixels);

// What convert(intent) makes of the first intent IntentsToRead offers that
// converts (convert gives none when its intent does not), so that every image
// library takes the same intent for a photo and refuses the same photos.
// Throws ColourConversionError when none converts.
template <typename Convert>
auto ConvertThroughProfile(std::string_view icc, ProfileSpace pixels, Convert&& convert) ->
    typename std::invoke_result_t<Convert&, RenderingIntent>::value_type {
    for (const RenderingIntent intent : IntentsToRead(icc, pixels))
        if (auto converted = convert(intent)) return *std::move(converted);
    throw ColourConversionError();
}

}  // namespace qolt
