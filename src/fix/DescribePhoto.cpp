/*
 * Gathers the facts about one photo file and turns them into a line of text. DescribePhoto reads
 * the whole file, takes the check's judgement of the same path, then asks the image library for
 * the kind, the header and the pixels. It fills PhotoFacts as it goes, so an early return or an
 * exception keeps what was found until then. PhotoFactsText works from that struct alone and opens
 * no file.
 */
#include "DescribePhoto.h"

#include "ColourProfile.h"
#include "CropPlan.h"
#include "DecodeFailure.h"
#include "ImageLibrary.h"
#include "Orientation.h"
#include "PhotoFiles.h"
#include "check/JpegStructure.h"
#include "check/PhotoChecks.h"
#include "check/ProportionRule.h"
#include "run-model/CheckEntry.h"

namespace qolt {
namespace {

constexpr uint64_t MaxSourceBytes = 100 * 1024 * 1024;

// Within the limit a started kilobyte counts whole: 1025 bytes give 2. One byte over 1048576 gives
// 1024 + 1 = 1025, so a file that is too large does not show as 1024.
uint64_t KiloBytesOf(uint64_t bytes) {
    // Over the limit the report says size / 1024 + 1; keep to its figure there.
    return bytes > MaxPhotoBytes ? bytes / 1024 + 1 : (bytes + 1023) / 1024;
}

void MakeThumbnail(const ImageLibrary& library, std::string_view bytes, const PhotoHeader& header,
                   uint32_t box, PhotoFacts& facts) {
    // Called for a box of 0 too: Decodable may be set only once the library has returned without
    // throwing.
    PhotoPixels thumbnail = library.Thumbnail(bytes, header, box);
    facts.Decodable = true;
    if (box == 0) return;
    facts.ThumbnailWidth = thumbnail.Width;
    facts.ThumbnailHeight = thumbnail.Height;
    facts.ThumbnailRgb = std::move(thumbnail.Bytes);
}

}  // namespace

PhotoFacts DescribePhoto(const std::string& path, uint32_t thumbnailBox) {
    PhotoFacts facts;
    std::string bytes;
    switch (ReadWholeFile(path, MaxSourceBytes, bytes)) {
        case ReadStatus::Read:
            break;
        case ReadStatus::Unreadable:
            facts.Problem = "无法读取文件";
            return facts;
        case ReadStatus::TooLarge:
            facts.Problem = "文件太大（超过100MB），无法显示";
            return facts;
    }
    facts.Readable = true;
    facts.Bytes = bytes.size();
    facts.KiloBytes = KiloBytesOf(facts.Bytes);
    facts.MeetsSize = facts.Bytes <= MaxPhotoBytes;
    // The check's own word on the file as it is now; read whatever its name,
    // so that its header measures a JPEG of any name.
    const CheckEntry judged = JudgePhoto(path, ReadPhoto(path));
    facts.IsJpeg =
        judged.Reason != CheckReason::WrongType && judged.Reason != CheckReason::Unrecognised;
    // Bytes that do not begin with FF D8 count as complete, so a PNG is not reported as cut short.
    facts.Complete =
        !bytes.starts_with("\xFF\xD8") ||
        ReachesEndOfImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());

    try {
        const ImageLibrary& library = PhotoImageLibrary();
        const auto kind = library.KindOf(bytes);
        if (!kind) {
            facts.Problem = "不是能识别的图像文件";
            return facts;
        }
        facts.Kind = *kind;
        const PhotoHeader header = library.ReadHeader(bytes);
        facts.Width = header.Width;
        facts.Height = header.Height;
        facts.Orientation = header.Orientation;
        // For a JPEG the check's own reading is the measure.
        if (judged.Width > 0 && *kind == "JPEG") {
            facts.Width = judged.Width;
            facts.Height = judged.Height;
        }
        // Must come after the check's figures replace the header's, so that the proportion is
        // judged on the size that is reported.
        facts.MeetsProportion = MeetsProportion(facts.Width, facts.Height);
        MakeThumbnail(library, bytes, header, thumbnailBox, facts);
    } catch (const std::exception& error) {
        // Decoding can fail after the header was read: Kind, Width and Height stay for the
        // caption, while the thumbnail fields are emptied together so that they agree.
        facts.Decodable = false;
        facts.ThumbnailWidth = facts.ThumbnailHeight = 0;
        facts.ThumbnailRgb.clear();
        // A colour failure has its own exception type; any other is explained from the bytes,
        // which tell an unsupported JPEG coding from damage.
        facts.Problem = dynamic_cast<const ColourConversionError*>(&error)
                            ? "无法转换照片的颜色"
                            : DecodeFailureReason(bytes);
    }
    return facts;
}

std::string PhotoFactsText(const PhotoFacts& facts) {
    if (!facts.Readable) return facts.Problem;
    std::string text;
    // Width is 0 when no header was read; the size and, further down, the proportion remark are
    // then left out.
    if (facts.Width > 0) {
        const auto size = [](uint32_t width, uint32_t height) {
            return std::to_string(width) + "×" + std::to_string(height);
        };
        text = facts.Kind + " " + size(facts.Width, facts.Height) + " 像素";
        // The check measures the stored picture; the thumbnail stands upright.
        if (OrientationSwapsSides(facts.Orientation))
            text += "（转正后显示为 " + size(facts.Height, facts.Width) + "）";
        text += "，";
    }
    text += std::to_string(facts.KiloBytes) + " KB。";
    if (!facts.Problem.empty()) text += facts.Problem + "。";
    if (!facts.IsJpeg) text += "不是系统能识别的JPG、JPEG文件。";
    if (facts.IsJpeg && !facts.Complete) text += "文件不完整（照片数据被截断）。";
    if (facts.Width > 0 && !facts.MeetsProportion) text += "比例不符。";
    if (!facts.MeetsSize) text += "超过1024KB。";
    text += "系统需要：JPG、JPEG文件，宽*高 390*567 的比例，不超过 1024 KB。";
    return text;
}

}  // namespace qolt
