/*
 * Converts pixels to 8-bit sRGB through an ICC profile held in memory. The constructor hands
 * ConvertThroughProfile a callback that builds a transform for one rendering intent with
 * TransformFor; the resulting handle is kept for the object's life, used by Run and deleted by the
 * destructor.
 */
#include "EmbeddedProfile.h"

#include <lcms2.h>

#include <algorithm>
#include <optional>

#include "ColourProfile.h"

namespace qolt {
namespace {

cmsHTRANSFORM TransformFor(std::string_view icc, EmbeddedProfileToSrgb::Layout layout,
                           RenderingIntent intent) {
    const bool cmyk = layout == EmbeddedProfileToSrgb::Layout::Cmyk;
    cmsHPROFILE from = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = nullptr;
    // A table that does not read fails here, and so the intent is passed over.
    if (from && srgb)
        transform = cmsCreateTransform(from, cmyk ? TYPE_CMYK_8 : TYPE_BGRA_8, srgb, TYPE_RGB_8,
                                       static_cast<cmsUInt32Number>(intent), 0);
    // A finished transform no longer needs its profiles, so both are closed on success and failure
    // alike. Null tells the caller that this intent did not work.
    if (from) cmsCloseProfile(from);
    if (srgb) cmsCloseProfile(srgb);
    return transform;
}

}  // namespace

EmbeddedProfileToSrgb::EmbeddedProfileToSrgb(std::string_view icc, Layout layout)
    : Transform(ConvertThroughProfile(
          icc, layout == Layout::Cmyk ? ProfileSpace::Cmyk : ProfileSpace::Rgb,
          [&](RenderingIntent intent) -> std::optional<void*> {
              if (cmsHTRANSFORM transform = TransformFor(icc, layout, intent)) return transform;
              return std::nullopt;
          })) {}

EmbeddedProfileToSrgb::~EmbeddedProfileToSrgb() {
    cmsDeleteTransform(static_cast<cmsHTRANSFORM>(Transform));
}

void EmbeddedProfileToSrgb::Run(const uint8_t* in, uint8_t* rgb, size_t pixels) const {
    constexpr size_t Chunk = 4096;
    for (size_t done = 0; done < pixels; done += Chunk) {
        const size_t n = std::min(Chunk, pixels - done);
        // Both layouts take four bytes a pixel and give three, hence the factors. The last chunk
        // is the remainder: 5000 pixels go as 4096 and 904.
        cmsDoTransform(static_cast<cmsHTRANSFORM>(Transform), in + done * 4, rgb + done * 3,
                       static_cast<cmsUInt32Number>(n));
    }
}

}  // namespace qolt
