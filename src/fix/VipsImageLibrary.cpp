/*
 * Reads, crops, scales and encodes photos through lazy libvips pipelines. An operation that takes
 * encoded bytes picks a loader from them, and ReadHeader supplies the full size and orientation
 * that Render and Thumbnail expect back with the same bytes. Those two decode JPEGs smaller where
 * they can, convert the colours, scale in stored orientation, and turn the small result last.
 * Pixels are computed only when copy_memory asks for them, so decoding errors surface there, still
 * inside AsImageError.
 */
#include "VipsImageLibrary.h"

#include <algorithm>
#include <cmath>

#include "Orientation.h"
#include "VipsPhotoLoading.h"

namespace qolt {
namespace {

using vips::VImage;

PhotoLoader LoaderOf(std::string_view bytes) {
    const auto loader = PhotoLoaderFor(bytes);
    if (!loader) throw ImageError("not an accepted image");
    return *loader;
}

// Sequential access lets libvips decode rows top to bottom without holding the whole photo. A
// photo that ends early is an error here, not a picture with a blank part.
VImage LoadSequential(std::string_view bytes, const PhotoLoader& loader, int shrink) {
    auto* options = VImage::option()
                        ->set("access", VIPS_ACCESS_SEQUENTIAL)
                        ->set("fail_on", VIPS_FAIL_ON_TRUNCATED);
    if (shrink > 1) options->set("shrink", shrink);
    return LoadPhoto(bytes, loader, options);
}

// The kept part of a photo planned at full size, on the same photo decoded smaller.
PixelRect ScaleRect(const PixelRect& rect, double fx, double fy, uint32_t width, uint32_t height) {
    PixelRect out;
    // Capping the corner at the last pixel leaves at least 1 for the clamps below, so the
    // rectangle is never empty or outside the photo.
    out.X = std::min(static_cast<uint32_t>(rect.X * fx), width - 1);
    out.Y = std::min(static_cast<uint32_t>(rect.Y * fy), height - 1);
    // At an eighth of a photo 1000 wide, X 100 and Width 900 become 12 and 113, which just fits
    // the 125 decoded columns.
    out.Width = std::clamp(static_cast<uint32_t>(std::lround(rect.Width * fx)), 1u, width - out.X);
    out.Height =
        std::clamp(static_cast<uint32_t>(std::lround(rect.Height * fy)), 1u, height - out.Y);
    return out;
}

// Runs work and rethrows libvips errors as ImageError, so that callers need not know libvips;
// other exceptions pass unchanged. Work has to finish the decoding itself, since a lazy image
// returned from it would fail outside the try.
template <typename Work>
auto AsImageError(Work work) {
    try {
        return work();
    } catch (const vips::VError& error) {
        throw ImageError(error.what());
    }
}

}  // namespace

VipsImageLibrary::VipsImageLibrary() {
    StartImageLibrary();
}

std::optional<std::string> VipsImageLibrary::KindOf(std::string_view bytes) const {
    const auto loader = PhotoLoaderFor(bytes);
    if (!loader) return std::nullopt;
    return std::string(loader->Kind);
}

// Opens the photo without decoding its pixels. Width and Height are as stored, before the
// orientation is applied.
PhotoHeader VipsImageLibrary::ReadHeader(std::string_view bytes) const {
    return AsImageError([&] {
        const PhotoLoader loader = LoaderOf(bytes);
        const VImage image = LoadSequential(bytes, loader, 1);
        PhotoHeader header;
        header.Kind = std::string(loader.Kind);
        header.Width = static_cast<uint32_t>(image.width());
        header.Height = static_cast<uint32_t>(image.height());
        // libvips gives 1 when the photo has no orientation tag.
        header.Orientation = vips_image_get_orientation(image.get_image());
        return header;
    });
}

// keep is in full-size pixels of the photo as shown, and width and height are the size of the
// shown result. The rectangle is moved first to the decoded scale, then to stored orientation.
PhotoPixels VipsImageLibrary::Render(std::string_view bytes, const PhotoHeader& header,
                                     const PixelRect& keep, uint32_t width, uint32_t height) const {
    return AsImageError([&] {
        const PhotoLoader loader = LoaderOf(bytes);
        const int orientation = header.Orientation;
        const bool swap = OrientationSwapsSides(orientation);
        const uint32_t shownWidth = swap ? header.Height : header.Width;
        const uint32_t shownHeight = swap ? header.Width : header.Height;
        VImage image;
        PixelRect shown = keep;
        // Keeping 4000 columns for a result 500 wide is a factor of 8, so the JPEG is decoded at a
        // quarter and resize does the last halving.
        const int shrink = loader.Kind == "JPEG" ? JpegShrinkFor(double(keep.Width) / width) : 1;
        image = LoadSequential(bytes, loader, shrink);
        if (shrink > 1) {
            const uint32_t w = static_cast<uint32_t>(image.width());
            const uint32_t h = static_cast<uint32_t>(image.height());
            const uint32_t sw = swap ? h : w, sh = swap ? w : h;
            // The factors come from the decoded size and not from 1 / shrink, because sides that
            // shrink does not divide are rounded.
            shown = ScaleRect(keep, double(sw) / shownWidth, double(sh) / shownHeight, sw, sh);
        }
        const uint32_t loadedWidth = static_cast<uint32_t>(image.width());
        const uint32_t loadedHeight = static_cast<uint32_t>(image.height());
        const PixelRect stored = StoredRect(shown, loadedWidth, loadedHeight, orientation);
        // A rectangle inside the photo with the photo's full size must start at 0, 0, so comparing
        // the sizes is enough.
        if (stored.Width != loadedWidth || stored.Height != loadedHeight)
            image =
                image.extract_area(static_cast<int>(stored.X), static_cast<int>(stored.Y),
                                   static_cast<int>(stored.Width), static_cast<int>(stored.Height));
        image = ToPhotoColours(image);

        // Scaled in stored orientation; only the small result is turned.
        const uint32_t outWidth = swap ? height : width;
        const uint32_t outHeight = swap ? width : height;
        // An orientation 6 photo wanted at 600 by 800 is scaled to 800 by 600 here and turned
        // afterwards. The two axes get their own factors, since rounding the crop can make them
        // differ slightly and the result must have the exact size.
        if (outWidth != stored.Width || outHeight != stored.Height)
            image =
                image.resize(double(outWidth) / stored.Width,
                             VImage::option()->set("vscale", double(outHeight) / stored.Height));
        // A turn reads rows out of order, which a sequential source cannot serve, so the pixels
        // are brought into memory first.
        image = image.copy_memory();
        // autorot goes by the tag in the photo itself, while swap came from header, so both must
        // describe the same bytes.
        if (orientation > 1) image = image.autorot();
        return PixelsOf(image);
    });
}

// Fits the whole photo into a square of box pixels, keeping its proportions and never enlarging
// it.
PhotoPixels VipsImageLibrary::Thumbnail(std::string_view bytes, const PhotoHeader& header,
                                        uint32_t box) const {
    return AsImageError([&] {
        const PhotoLoader loader = LoaderOf(bytes);
        const uint32_t fitBox = std::max<uint32_t>(box, 1);
        // Opened at full size just to learn its sides. Unlike LoadSequential this sets no fail_on,
        // so libvips' more tolerant default applies to damaged photos.
        VImage image =
            LoadPhoto(bytes, loader, VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
        const int orientation = header.Orientation;
        const bool swap = OrientationSwapsSides(orientation);
        const double shownWidth = swap ? image.height() : image.width();
        const double shownHeight = swap ? image.width() : image.height();
        // A photo of 4000 by 3000 in a box of 200 has factor 20: it is loaded at an eighth as 500
        // by 375, then scaled by 0.4 to 200 by 150.
        const double factor = std::max({shownWidth / fitBox, shownHeight / fitBox, 1.0});
        if (loader.Kind == "JPEG" && JpegShrinkFor(factor) > 1)
            image = LoadPhoto(bytes, loader,
                              VImage::option()
                                  ->set("access", VIPS_ACCESS_SEQUENTIAL)
                                  ->set("shrink", JpegShrinkFor(factor)));
        image = ToPhotoColours(image);
        // Measured again, as the image may have been reloaded smaller above.
        const double scale =
            std::min({double(fitBox) / (swap ? image.height() : image.width()),
                      double(fitBox) / (swap ? image.width() : image.height()), 1.0});
        if (scale < 1.0) image = image.resize(scale);
        image = image.copy_memory();
        if (orientation > 1) image = image.autorot();
        // Gray photos have one band up to here; a thumbnail leaves with three.
        if (image.bands() == 1) image = image.colourspace(VIPS_INTERPRETATION_sRGB);
        return PixelsOf(image);
    });
}

std::string VipsImageLibrary::EncodeJpeg(const PhotoPixels& pixels, int quality) const {
    return AsImageError([&] {
        // libvips borrows this memory without writing to it, so pixels must stay alive until
        // write_to_buffer returns.
        VImage image =
            VImage::new_from_memory(const_cast<uint8_t*>(pixels.Bytes.data()), pixels.Bytes.size(),
                                    static_cast<int>(pixels.Width), static_cast<int>(pixels.Height),
                                    pixels.Channels, VIPS_FORMAT_UCHAR);
        // Raw memory does not say what its bands mean, so they are labelled gray or sRGB for the
        // encoder.
        image = image.copy(VImage::option()->set("interpretation", pixels.Channels == 1
                                                                       ? VIPS_INTERPRETATION_B_W
                                                                       : VIPS_INTERPRETATION_sRGB));
        void* buffer = nullptr;
        size_t size = 0;
        // Metadata is stripped, the orientation tag included, so the pixels must already be
        // upright. Colour is kept at full resolution.
        image.write_to_buffer(".jpg", &buffer, &size,
                              VImage::option()
                                  ->set("Q", quality)
                                  ->set("strip", true)
                                  ->set("interlace", false)
                                  ->set("optimize_coding", true)
                                  ->set("subsample_mode", VIPS_FOREIGN_SUBSAMPLE_OFF));
        // The buffer is allocated by libvips and freed by us once copied.
        std::string jpeg(static_cast<const char*>(buffer), size);
        g_free(buffer);
        return jpeg;
    });
}

const ImageLibrary& PhotoImageLibrary() {
    // Built on the first call, which C++ makes thread-safe, and shared from then on.
    static const VipsImageLibrary library;
    return library;
}

}  // namespace qolt
