/*
 * Turns the bytes of one image into a cropped JPEG, leaving the pixel work to the given library.
 * The kind, the pixel count and the crop plan are settled from the bytes and header before Render
 * produces any pixels. A step that cannot go on sets Problem and leaves Jpeg empty, though Kind
 * stays set once it is known.
 */
#include "CorrectPhoto.h"

#include <stdexcept>

#include "ColourProfile.h"
#include "CropPlan.h"
#include "DecodeFailure.h"
#include "ImageLibrary.h"
#include "JpegEncoding.h"
#include "Orientation.h"

namespace qolt {
namespace {

// Beyond this a "photo" is a decompression bomb or a poster scan, not a candidate's face.
constexpr uint64_t MaxPixels = 200'000'000;

constexpr char NotAnImage[] = "不是能识别的图像文件";
constexpr char TooManyPixels[] = "图像尺寸过大，无法处理";
constexpr char TooSmall[] = "图像太小，无法裁剪成390*567的比例";
constexpr char TooBig[] = "无法压缩到1024KB以内";
constexpr char ColoursUnknown[] = "无法转换照片的颜色";

}  // namespace

CorrectedPhoto CorrectPhoto(std::string_view bytes, uint64_t maxBytes,
                            const ImageLibrary& library) {
    CorrectedPhoto result;
    const auto kind = library.KindOf(bytes);
    if (!kind) {
        result.Problem = NotAnImage;
        return result;
    }
    result.Kind = *kind;
    try {
        const PhotoHeader header = library.ReadHeader(bytes);
        const uint32_t storedWidth = header.Width;
        const uint32_t storedHeight = header.Height;
        // Multiplied in 64 bits: 65536 by 65536 would wrap to 0 in 32 and pass the limit.
        if (uint64_t{storedWidth} * storedHeight > MaxPixels) {
            result.Problem = TooManyPixels;
            return result;
        }
        // The crop is planned on the photo as shown, so a stored 4000 by 3000 photo whose
        // orientation swaps sides is planned as 3000 by 4000.
        const bool swap = OrientationSwapsSides(header.Orientation);
        const uint32_t shownWidth = swap ? storedHeight : storedWidth;
        const uint32_t shownHeight = swap ? storedWidth : storedHeight;
        const auto plan = PlanCrop(shownWidth, shownHeight);
        if (!plan) {
            result.Problem = TooSmall;
            return result;
        }

        const PhotoPixels pixels =
            library.Render(bytes, header, plan->Keep, plan->OutWidth, plan->OutHeight);
        // Width and Height below are reported from the plan, so the pixels must match it. A
        // mismatch is a programming error that neither handler catches, and it reaches the caller.
        if (pixels.Width != plan->OutWidth || pixels.Height != plan->OutHeight)
            throw std::logic_error("size after scaling differs from the plan");

        EncodedJpeg encoded = EncodeJpegWithin(library, pixels, maxBytes);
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
    } catch (const ImageError&) {
        // The reason is worked out from the photo's bytes, not from the caught error.
        result.Problem = DecodeFailureReason(bytes);
    }
    return result;
}

}  // namespace qolt
