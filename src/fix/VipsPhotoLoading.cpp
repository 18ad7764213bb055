/*
 * Sets up libvips, decides which bytes may reach which decoder, and brings decoded photos to one
 * pixel form. PhotoLoaderFor starts the library if needed and lets libvips recognise the format,
 * but returns only loaders from a fixed table. LoadPhoto runs the chosen loader lazily,
 * ToPhotoColours adds the conversion to 8-bit sRGB or gray, and PixelsOf finally computes the
 * pixels and copies them out.
 */
#include "VipsPhotoLoading.h"

#include <array>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string_view>

#include "ColourProfile.h"

namespace qolt {
namespace {

// Pairs the class name libvips reports for recognised bytes with the operation to call and the
// kind shown to the rest of the program.
struct AcceptedLoader {
    std::string_view Class;
    PhotoLoader Loader;
};

// A format missing here is refused even if libvips can read it. The JPEG kind is also what turns
// on shrinking during decoding.
constexpr std::array<AcceptedLoader, 7> AcceptedLoaders{{
    {"VipsForeignLoadJpegBuffer", {"jpegload_buffer", "JPEG"}},
    {"VipsForeignLoadPngBuffer", {"pngload_buffer", "PNG"}},
    {"VipsForeignLoadMagickBuffer", {"magickload_buffer", "BMP"}},
    {"VipsForeignLoadWebpBuffer", {"webpload_buffer", "WebP"}},
    {"VipsForeignLoadTiffBuffer", {"tiffload_buffer", "TIFF"}},
    {"VipsForeignLoadNsgifBuffer", {"gifload_buffer", "GIF"}},
    {"VipsForeignLoadHeifBuffer", {"heifload_buffer", "HEIF"}},
}};

void DropMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

}  // namespace

void StartImageLibrary() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        if (VIPS_INIT("photopack") != 0) return;
        // Photos run side by side on our own workers; one thread per image
        // avoids cores-squared threads, and no cache keeps images alive.
        vips_concurrency_set(1);
        vips_cache_set_max(0);
        vips_cache_set_max_mem(0);
        vips_cache_set_max_files(0);
        g_log_set_handler("VIPS",
                          static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                                      G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG),
                          DropMessage, nullptr);
        // Set last, so it stays false when VIPS_INIT fails. call_once does not try again after
        // that, and every later call throws.
        started = true;
    });
    if (!started) throw std::runtime_error("libvips cannot start");
}

std::optional<PhotoLoader> PhotoLoaderFor(std::string_view bytes) {
    StartImageLibrary();
    const char* found = vips_foreign_find_load_buffer(bytes.data(), bytes.size());
    if (!found) return std::nullopt;
    const std::string_view name(found);
    // ImageMagick claims far more than BMP (vector, document and text
    // formats); only a stream that starts like a BMP may go to it.
    if (name == "VipsForeignLoadMagickBuffer" && !bytes.starts_with("BM")) return std::nullopt;
    for (const AcceptedLoader& accepted : AcceptedLoaders)
        if (accepted.Class == name) return accepted.Loader;
    return std::nullopt;
}

vips::VImage LoadPhoto(std::string_view bytes, const PhotoLoader& loader, vips::VOption* options) {
    // The blob borrows the bytes; the caller keeps them alive.
    VipsBlob* blob = vips_blob_new(nullptr, bytes.data(), bytes.size());
    vips::VImage out;
    if (!options) options = vips::VImage::option();
    try {
        // The image holds its own reference to the blob, so ours is dropped whether the call
        // succeeds or throws. Dropping it does not free the bytes, as the blob was made without a
        // free function.
        vips::VImage::call(std::string(loader.Operation).c_str(),
                           options->set("buffer", blob)->set("out", &out));
    } catch (...) {
        vips_area_unref(VIPS_AREA(blob));
        throw;
    }
    vips_area_unref(VIPS_AREA(blob));
    return out;
}

// Factor 16 gives 8 and leaves 2 for the resampler; 15 gives only 4 and leaves 3.75; below 4 the
// JPEG is decoded in full.
int JpegShrinkFor(double factor) {
    if (factor >= 16) return 8;
    if (factor >= 8) return 4;
    if (factor >= 4) return 2;
    return 1;
}

namespace {

// One band besides alpha counts as gray whatever the interpretation says, so gray with alpha, two
// bands, does too.
bool IsGray(const vips::VImage& image) {
    const VipsInterpretation kind = image.interpretation();
    return kind == VIPS_INTERPRETATION_B_W || kind == VIPS_INTERPRETATION_GREY16 ||
           (image.bands() - (image.has_alpha() ? 1 : 0)) == 1;
}

// The photo converted through its own profile, as ConvertThroughProfile decides.
vips::VImage ThroughEmbeddedProfile(const vips::VImage& image, bool cmyk) {
    // The caller has checked that a profile is present; get_blob would throw without one. The view
    // points into the image's own metadata and copies nothing.
    size_t size = 0;
    const void* data = image.get_blob(VIPS_META_ICC_NAME, &size);
    const std::string_view icc(static_cast<const char*>(data), size);
    // An intent that libvips cannot apply gives an empty result instead of an exception, which
    // leaves the next step to ConvertThroughProfile.
    const auto convert = [&](RenderingIntent intent) -> std::optional<vips::VImage> {
        try {
            return image.icc_transform("srgb", vips::VImage::option()
                                                   ->set("embedded", true)
                                                   ->set("intent", static_cast<int>(intent)));
        } catch (const vips::VError&) {
            return std::nullopt;
        }
    };
    return ConvertThroughProfile(icc, cmyk ? ProfileSpace::Cmyk : ProfileSpace::Rgb, convert);
}

}  // namespace

// The order matters. The embedded profile describes the source's own values, so it is applied
// before anything else changes them. Gray photos skip it and stay in one band.
vips::VImage ToPhotoColours(vips::VImage image) {
    const bool gray = IsGray(image);
    const bool cmyk = image.interpretation() == VIPS_INTERPRETATION_CMYK;
    // Without a profile, CMYK goes through libvips' press profile below.
    if (!gray && vips_image_get_typeof(image.get_image(), VIPS_META_ICC_NAME))
        image = ThroughEmbeddedProfile(image, cmyk);
    image = image.colourspace(gray ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB);
    // Flattened only after colourspace, when white is 255; in a 16-bit source 255 would be almost
    // black.
    if (image.has_alpha())
        image =
            image.flatten(vips::VImage::option()->set("background", std::vector<double>{255.0}));
    if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
    return image;
}

// Expects 8-bit bands, as ToPhotoColours leaves them, so that size is Width times Height times
// Channels with no padding between rows.
PhotoPixels PixelsOf(const vips::VImage& image) {
    PhotoPixels pixels;
    size_t size = 0;
    // This runs the whole pipeline and returns memory that we must free.
    void* memory = image.write_to_memory(&size);
    pixels.Width = static_cast<uint32_t>(image.width());
    pixels.Height = static_cast<uint32_t>(image.height());
    pixels.Channels = image.bands();
    pixels.Bytes.resize(size);
    std::memcpy(pixels.Bytes.data(), memory, size);
    g_free(memory);
    return pixels;
}

}  // namespace qolt
