/*
 * Converts CMYK pixels to sRGB in two stages. Little CMS takes them through the built-in press
 * profile to 16-bit XYZ; plain arithmetic then adapts the white, applies the matrix and encodes
 * each channel. One transform, made at the first call, serves the later ones.
 */
#include "FallbackCmyk.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace qolt {
namespace {

// libvips' white points, on its 0..100 scale.
constexpr double D50[3] = {96.4250, 100.0, 82.4680};
constexpr double D65[3] = {95.0470, 100.0, 108.8827};
// XYZ (D65) to linear sRGB.
constexpr double ToLinearSrgb[3][3] = {{3.2404542, -1.5371385, -0.4985314},
                                       {-0.9692660, 1.8760108, 0.0415560},
                                       {0.0556434, -0.2040259, 1.0572252}};

class CmykToXyz {
  public:
    // A profile that cannot be used leaves Transform null instead of throwing here; Run reports it
    // at each call.
    CmykToXyz() {
        const std::string_view icc = FallbackCmykProfile();
        cmsHPROFILE press =
            cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
        cmsHPROFILE xyz = cmsCreateXYZProfile();
        // No cache: the transform is shared by the workers.
        if (press && xyz)
            Transform = cmsCreateTransform(press, TYPE_CMYK_8, xyz, TYPE_XYZ_16,
                                           INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
        if (press) cmsCloseProfile(press);
        if (xyz) cmsCloseProfile(xyz);
    }
    ~CmykToXyz() {
        if (Transform) cmsDeleteTransform(Transform);
    }
    CmykToXyz(const CmykToXyz&) = delete;
    CmykToXyz& operator=(const CmykToXyz&) = delete;

    // XYZ as 1.15 fixed point, Y of white 32768.
    void Run(const uint8_t* cmyk, uint16_t* xyz, size_t pixels) const {
        if (!Transform) throw std::runtime_error("the fallback CMYK profile cannot be used");
        constexpr size_t Chunk = 4096;
        for (size_t done = 0; done < pixels; done += Chunk) {
            const size_t n = std::min(Chunk, pixels - done);
            cmsDoTransform(Transform, cmyk + done * 4, xyz + done * 3,
                           static_cast<cmsUInt32Number>(n));
        }
    }

  private:
    cmsHTRANSFORM Transform = nullptr;
};

// Applies the sRGB curve and rounds to a byte. Colours outside sRGB come in below 0 or above 1 and
// are clamped: 1.02 encodes to about 1.0087, rounds to 257 and ends as 255.
uint8_t SrgbByte(double linear) {
    const double encoded =
        linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return static_cast<uint8_t>(std::clamp(std::lround(encoded * 255), 0L, 255L));
}

}  // namespace

void FallbackCmykToSrgb(const uint8_t* cmyk, uint8_t* rgb, size_t pixels) {
    // The language runs this initialisation once, even when several threads arrive together.
    static const CmykToXyz transform;
    std::vector<uint16_t> xyz(pixels * 3);
    transform.Run(cmyk, xyz.data(), pixels);
    for (size_t i = 0; i < pixels; ++i) {
        // For the D50 white, X is about 31597: 31597 / 32768 = 0.9643, times 95.047 / 96.425 gives
        // 0.9505, the X of D65.
        double adapted[3];
        // The PCS is D50; libvips takes it to D65 by the ratio of the whites.
        for (int c = 0; c < 3; ++c) adapted[c] = xyz[i * 3 + c] / 32768.0 * D65[c] / D50[c];
        for (int c = 0; c < 3; ++c) {
            const double* row = ToLinearSrgb[c];
            rgb[i * 3 + c] =
                SrgbByte(row[0] * adapted[0] + row[1] * adapted[1] + row[2] * adapted[2]);
        }
    }
}

}  // namespace qolt
