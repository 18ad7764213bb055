#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qolt {

// Pixels read through their embedded ICC profile into 8-bit sRGB by Little
// CMS, with the intent ConvertThroughProfile picks: for an image library
// whose own colour transform cannot be trusted with a profile (Windows
// Imaging Component takes no intent, and under wine only copies), so that
// it makes the colours and the refusals libvips makes.
class EmbeddedProfileToSrgb {
  public:
    enum class Layout {
        Cmyk,  // four bytes a pixel, 0 for no ink
        Bgra,  // four bytes a pixel, blue first; the alpha is left to the caller
    };

    // Throws ColourConversionError when icc is no profile for such pixels or
    // none of the intents it offers converts.
    EmbeddedProfileToSrgb(std::string_view icc, Layout layout);
    ~EmbeddedProfileToSrgb();
    EmbeddedProfileToSrgb(const EmbeddedProfileToSrgb&) = delete;
    EmbeddedProfileToSrgb& operator=(const EmbeddedProfileToSrgb&) = delete;

    // pixels in the layout into pixels RGB triples. One thread at a time.
    void Run(const uint8_t* in, uint8_t* rgb, size_t pixels) const;

  private:
    void* Transform;  // Little CMS's handle, kept out of this header
};

}  // namespace qolt
