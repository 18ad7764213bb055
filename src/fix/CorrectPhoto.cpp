#include "CorrectPhoto.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "ColourProfile.h"
#include "CropPlan.h"
#include "DecodeFailure.h"
#include "ImageLibrary.h"
#include "JpegEncoding.h"
#include "Orientation.h"

namespace qolt {
namespace {

using vips::VImage;

// Beyond this a "photo" is a decompression bomb or a poster scan, not a candidate's face.
constexpr uint64_t MaxPixels = 200'000'000;

constexpr char NotAnImage[] = "不是能识别的图像文件";
constexpr char TooManyPixels[] = "图像尺寸过大，无法处理";
constexpr char TooSmall[] = "图像太小，无法裁剪成390*567的比例";
constexpr char TooBig[] = "无法压缩到1024KB以内";
constexpr char Unexpected[] = "处理图像时出错";
constexpr char ColoursUnknown[] = "无法转换照片的颜色";

VImage Load(std::string_view bytes, const PhotoLoader& loader, int shrink) {
    auto* options = VImage::option()
                        ->set("access", VIPS_ACCESS_SEQUENTIAL)
                        ->set("fail_on", VIPS_FAIL_ON_TRUNCATED);
    if (shrink > 1) options->set("shrink", shrink);
    return LoadPhoto(bytes, loader, options);
}

// The kept part of a photo planned at full size, on the same photo decoded smaller.
PixelRect ScaleRect(const PixelRect& rect, double fx, double fy, uint32_t width, uint32_t height) {
    PixelRect out;
    out.X = std::min(static_cast<uint32_t>(rect.X * fx), width - 1);
    out.Y = std::min(static_cast<uint32_t>(rect.Y * fy), height - 1);
    out.Width = std::clamp(static_cast<uint32_t>(std::lround(rect.Width * fx)), 1u, width - out.X);
    out.Height =
        std::clamp(static_cast<uint32_t>(std::lround(rect.Height * fy)), 1u, height - out.Y);
    return out;
}

}  // namespace

CorrectedPhoto CorrectPhoto(std::string_view bytes, uint64_t maxBytes) {
    CorrectedPhoto result;
    const auto loader = PhotoLoaderFor(bytes);
    if (!loader) {
        result.Problem = NotAnImage;
        return result;
    }
    result.Kind = std::string(loader->Kind);
    try {
        VImage image = Load(bytes, *loader, 1);
        const uint32_t storedWidth = static_cast<uint32_t>(image.width());
        const uint32_t storedHeight = static_cast<uint32_t>(image.height());
        if (uint64_t{storedWidth} * storedHeight > MaxPixels) {
            result.Problem = TooManyPixels;
            return result;
        }
        const int orientation = vips_image_get_orientation(image.get_image());
        const bool swap = OrientationSwapsSides(orientation);
        const uint32_t shownWidth = swap ? storedHeight : storedWidth;
        const uint32_t shownHeight = swap ? storedWidth : storedHeight;
        const auto plan = PlanCrop(shownWidth, shownHeight);
        if (!plan) {
            result.Problem = TooSmall;
            return result;
        }

        PixelRect keep = plan->Keep;
        if (loader->Kind == "JPEG") {
            if (const int shrink = JpegShrinkFor(double(plan->Keep.Width) / plan->OutWidth);
                shrink > 1) {
                image = Load(bytes, *loader, shrink);
                const uint32_t w = static_cast<uint32_t>(image.width());
                const uint32_t h = static_cast<uint32_t>(image.height());
                const uint32_t sw = swap ? h : w, sh = swap ? w : h;
                keep = ScaleRect(keep, double(sw) / shownWidth, double(sh) / shownHeight, sw, sh);
            }
        }
        const uint32_t loadedWidth = static_cast<uint32_t>(image.width());
        const uint32_t loadedHeight = static_cast<uint32_t>(image.height());
        const PixelRect stored = StoredRect(keep, loadedWidth, loadedHeight, orientation);
        if (stored.Width != loadedWidth || stored.Height != loadedHeight)
            image =
                image.extract_area(static_cast<int>(stored.X), static_cast<int>(stored.Y),
                                   static_cast<int>(stored.Width), static_cast<int>(stored.Height));
        image = ToPhotoColours(image);

        // Scaled in stored orientation; only the small result is turned.
        const uint32_t outWidth = swap ? plan->OutHeight : plan->OutWidth;
        const uint32_t outHeight = swap ? plan->OutWidth : plan->OutHeight;
        if (outWidth != stored.Width || outHeight != stored.Height)
            image =
                image.resize(double(outWidth) / stored.Width,
                             VImage::option()->set("vscale", double(outHeight) / stored.Height));
        image = image.copy_memory();
        if (orientation > 1) image = image.autorot();
        if (static_cast<uint32_t>(image.width()) != plan->OutWidth ||
            static_cast<uint32_t>(image.height()) != plan->OutHeight)
            throw std::logic_error("size after scaling differs from the plan");

        EncodedJpeg encoded = EncodeJpegWithin(image, maxBytes);
        if (encoded.Bytes.empty()) {
            result.Problem = TooBig;
            return result;
        }
        result.Jpeg = std::move(encoded.Bytes);
        result.Quality = encoded.Quality;
        result.Width = plan->OutWidth;
        result.Height = plan->OutHeight;
    } catch (const ColourConversionError&) {
        result.Problem = ColoursUnknown;
    } catch (const vips::VError&) {
        result.Problem = DecodeFailureReason(bytes);
    } catch (const std::exception&) {
        result.Problem = Unexpected;
    }
    return result;
}

}  // namespace qolt
