/*
 * Makes ICC profiles in memory, converts pixels through them as a reference, and writes patch
 * pictures into JPEGs that carry them. A table profile starts in NewProfile, which sets the header
 * and the describing tags; WriteTable then has LittleCMS call Sample at every grid point, and
 * Saved turns the open profile into bytes and closes it. The remaining functions work on those
 * bytes: one patches a tag, one converts through the profile and one embeds it.
 */
#include "ColourProfiles.h"

#include <lcms2.h>

#include "JpegWriter.h"

#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace qolt::test {
namespace {

using Rgb = std::array<double, 3>;
using Model = Rgb (*)(const cmsUInt16Number* in);

// Travels through LittleCMS as the untyped cargo pointer of Sample. WriteTable owns the transform
// and deletes it once the sampling is over.
struct SampleCargo {
    Model ToRgb;
    cmsHTRANSFORM ToLab;
};

double Share(cmsUInt16Number value) {
    return value / 65535.0;
}

// Each ink takes light from one channel and black from all three. Exponents below 1 hold red up
// and those above 1 pull blue down: half black alone gives about 0.54, 0.50 and 0.47, a warm grey,
// while no ink stays pure white.
Rgb WarmInk(const cmsUInt16Number* in) {
    const double c = Share(in[0]), m = Share(in[1]), y = Share(in[2]), k = Share(in[3]);
    return {std::pow(1 - c, 0.8) * std::pow(1 - k, 0.9), (1 - m) * (1 - k),
            std::pow(1 - y, 1.3) * std::pow(1 - k, 1.1)};
}

// Full red in, (1, 0, 0), comes out as (0, 1, 0).
Rgb TurnedRound(const cmsUInt16Number* in) {
    return {Share(in[2]), Share(in[0]), Share(in[1])};
}

// Works out one grid point: device channels through the model to sRGB fractions, then to Lab.
// Returning TRUE lets the sampling go on; FALSE would stop it.
cmsInt32Number Sample(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    const auto* sample = static_cast<const SampleCargo*>(cargo);
    const Rgb rgb = sample->ToRgb(in);
    cmsCIELab lab;
    cmsDoTransform(sample->ToLab, rgb.data(), &lab, 1);
    // A version 2 table holds the version 2 Lab encoding.
    cmsFloat2LabEncodedV2(out, &lab);
    return TRUE;
}

std::string Saved(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(profile, nullptr, &size)) throw std::runtime_error("profile size");
    std::string bytes(size, '\0');
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) throw std::runtime_error("profile");
    cmsCloseProfile(profile);
    return bytes;
}

// Writing a tag stores a copy, so each text object is freed straight after its write.
void Describe(cmsHPROFILE profile, const char* text) {
    for (const cmsTagSignature tag : {cmsSigProfileDescriptionTag, cmsSigCopyrightTag}) {
        cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(mlu, "en", "US", text);
        cmsWriteTag(profile, tag, mlu);
        cmsMLUfree(mlu);
    }
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
}

// The caller owns the open handle until Saved closes it. Without a call to WriteTable the profile
// has no data for reading pixels.
cmsHPROFILE NewProfile(cmsProfileClassSignature kind, cmsColorSpaceSignature space,
                       const char* text) {
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    // Sample's version 2 Lab encoding depends on this version number; the two must change
    // together.
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, kind);
    cmsSetColorSpace(profile, space);
    cmsSetPCS(profile, cmsSigLabData);
    cmsSetHeaderRenderingIntent(profile, INTENT_PERCEPTUAL);
    Describe(profile, text);
    return profile;
}

// A perceptual table from the device's channels to Lab, sampled from model.
void WriteTable(cmsHPROFILE profile, unsigned channels, unsigned points, Model model) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(cmsD50_xyY());
    SampleCargo cargo{model, cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL,
                                                INTENT_RELATIVE_COLORIMETRIC, 0)};
    // The finished transform no longer needs the profiles it was made from.
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
    cmsPipeline* table = cmsPipelineAlloc(nullptr, channels, 3);
    // The grid has points to the power of channels nodes: 9 points for 4 inks make 6561, and 17
    // points for RGB make 4913.
    cmsStage* grid = cmsStageAllocCLut16bit(nullptr, points, channels, 3, nullptr);
    cmsStageSampleCLut16bit(grid, Sample, &cargo, 0);
    // From here the pipeline owns the grid and frees it along with itself.
    cmsPipelineInsertStage(table, cmsAT_BEGIN, grid);
    cmsWriteTag(profile, cmsSigAToB0Tag, table);
    cmsPipelineFree(table);
    cmsDeleteTransform(cargo.ToLab);
}

}  // namespace

std::string MakeWarmCmykProfile() {
    cmsHPROFILE profile = NewProfile(cmsSigOutputClass, cmsSigCmykData, "Warm ink");
    WriteTable(profile, 4, 9, WarmInk);
    return Saved(profile);
}

std::string MakeTurnedRgbProfile() {
    cmsHPROFILE profile = NewProfile(cmsSigDisplayClass, cmsSigRgbData, "Turned round");
    WriteTable(profile, 3, 17, TurnedRound);
    return Saved(profile);
}

std::string MakeSrgbProfile(int chosenIntent) {
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsSetHeaderRenderingIntent(profile, static_cast<cmsUInt32Number>(chosenIntent));
    return Saved(profile);
}

std::string MakeRgbProfileWithoutInput() {
    return Saved(NewProfile(cmsSigDisplayClass, cmsSigRgbData, "No input"));
}

// Walks the tag table, whose 12-byte entries hold name, offset and size, and patches a copy of the
// profile. The tag must have exactly four characters to match, what must supply four bytes, and
// into plus four must stay within the tag's data. Throws when the tag is absent.
std::string WithTagBytes(std::string profile, const char* tag, size_t into, const char* what) {
    const auto big = [&](size_t at) {
        uint32_t value = 0;
        // ICC numbers are big-endian: bytes 00 00 01 80 give 384. The cast keeps bytes from 0x80
        // up from being sign-extended over the others.
        for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(profile[at + i]);
        return value;
    };
    const uint32_t count = big(128);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = 132 + size_t{i} * 12;
        if (profile.compare(entry, 4, tag) == 0) {
            std::memcpy(profile.data() + big(entry + 4) + into, what, 4);
            return profile;
        }
    }
    throw std::runtime_error(std::string("no tag ") + tag);
}

std::vector<uint8_t> ToSrgb(const std::string& profile, const std::vector<uint8_t>& pixels,
                            int channels, int intent) {
    cmsHPROFILE from = cmsOpenProfileFromMem(profile.data(), profile.size());
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform =
        from ? cmsCreateTransform(from, channels == 4 ? TYPE_CMYK_8 : TYPE_RGB_8, srgb, TYPE_RGB_8,
                                  static_cast<cmsUInt32Number>(intent), 0)
             : nullptr;
    // Both profiles are closed before the check below, so a failed transform leaves neither open.
    if (from) cmsCloseProfile(from);
    cmsCloseProfile(srgb);
    if (!transform) throw std::runtime_error("no transform from the profile");
    // Bytes left over after the last whole pixel are dropped by the division.
    const size_t count = pixels.size() / static_cast<size_t>(channels);
    std::vector<uint8_t> out(count * 3);
    cmsDoTransform(transform, pixels.data(), out.data(), static_cast<cmsUInt32Number>(count));
    cmsDeleteTransform(transform);
    return out;
}

// Five columns by six bands. Cyan steps from 0 to 240 across, magenta from 0 to 225 down and
// yellow along the diagonals up to 220; black, at most 140, appears only in the lower half. All
// values fit a byte.
std::vector<uint8_t> CmykPatchInks(int width, int height) {
    std::vector<uint8_t> inks;
    inks.reserve(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const int band = y * 6 / height;
        for (int x = 0; x < width; ++x) {
            // At width 10, x = 7 falls in column 3, which has cyan 180.
            const int column = x * 5 / width;
            const int ink[4] = {column * 60, band * 45, (column + band) % 5 * 55,
                                y < height / 2 ? 0 : (column % 3) * 70};
            for (const int amount : ink) inks.push_back(static_cast<uint8_t>(amount));
        }
    }
    return inks;
}

// Red runs from 20 to 240 and green from 10 to 235, while blue cycles through 0, 110 and 220.
std::vector<uint8_t> RgbPatches(int width, int height) {
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const int band = y * 6 / height;
        for (int x = 0; x < width; ++x) {
            const int column = x * 5 / width;
            for (const int value : {column * 55 + 20, band * 45 + 10, (column + band) % 3 * 110})
                rgb.push_back(static_cast<uint8_t>(value));
        }
    }
    return rgb;
}

std::string MakeProfiledJpeg(const std::vector<uint8_t>& samples, int width, int height,
                             int channels, const std::string& icc) {
    const bool cmyk = channels == 4;
    JpegWriter writer(width, height, channels, cmyk ? JCS_CMYK : JCS_RGB, 95);
    // libjpeg accepts an ICC profile only after compression has started and before the first row,
    // so these steps must keep their order.
    writer.Start();
    if (!icc.empty())
        jpeg_write_icc_profile(&writer.Info(), reinterpret_cast<const JOCTET*>(icc.data()),
                               static_cast<unsigned>(icc.size()));
    const size_t rowSize = static_cast<size_t>(width) * static_cast<size_t>(channels);
    std::vector<JSAMPLE> row(rowSize);
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = &samples[static_cast<size_t>(y) * rowSize];
        for (size_t i = 0; i < rowSize; ++i)
            row[i] = static_cast<JSAMPLE>(cmyk ? 255 - from[i] : from[i]);
        writer.WriteRow(row.data());
    }
    return writer.Finish();
}

}  // namespace qolt::test
