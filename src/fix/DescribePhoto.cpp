#include "DescribePhoto.h"

#include <algorithm>
#include <cstring>

#include "CropPlan.h"
#include "ImageLibrary.h"
#include "Orientation.h"
#include "PhotoFiles.h"
#include "check/CheckSession.h"
#include "check/JpegStructure.h"
#include "check/PhotoChecks.h"
#include "check/ReadJpegHeader.h"

namespace qolt {
namespace {

using vips::VImage;

constexpr uint64_t MaxSourceBytes = 100 * 1024 * 1024;

uint64_t KiloBytesOf(uint64_t bytes) {
    // Over the limit the report says size / 1024 + 1; keep to its figure there.
    return bytes > MaxPhotoBytes ? bytes / 1024 + 1 : (bytes + 1023) / 1024;
}

void MakeThumbnail(std::string_view bytes, const PhotoLoader& loader, uint32_t box,
                   PhotoFacts& facts) {
    const uint32_t fitBox = std::max<uint32_t>(box, 1);
    VImage image =
        LoadPhoto(bytes, loader, VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
    const int orientation = vips_image_get_orientation(image.get_image());
    const bool swap = OrientationSwapsSides(orientation);
    const double shownWidth = swap ? image.height() : image.width();
    const double shownHeight = swap ? image.width() : image.height();
    const double factor = std::max({shownWidth / fitBox, shownHeight / fitBox, 1.0});
    if (loader.Kind == "JPEG" && JpegShrinkFor(factor) > 1)
        image = LoadPhoto(bytes, loader,
                          VImage::option()
                              ->set("access", VIPS_ACCESS_SEQUENTIAL)
                              ->set("shrink", JpegShrinkFor(factor)));
    image = ToPhotoColours(image);
    const double scale = std::min({double(fitBox) / (swap ? image.height() : image.width()),
                                   double(fitBox) / (swap ? image.width() : image.height()), 1.0});
    if (scale < 1.0) image = image.resize(scale);
    image = image.copy_memory();
    if (orientation > 1) image = image.autorot();
    if (image.bands() == 1) image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    facts.Decodable = true;
    if (box == 0) return;
    size_t size = 0;
    void* pixels = image.write_to_memory(&size);
    facts.ThumbnailWidth = static_cast<uint32_t>(image.width());
    facts.ThumbnailHeight = static_cast<uint32_t>(image.height());
    facts.ThumbnailRgb.resize(size);
    std::memcpy(facts.ThumbnailRgb.data(), pixels, size);
    g_free(pixels);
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
    CheckSession session;
    facts.IsJpeg = CheckTypeReadable(session, path);
    facts.Complete =
        !bytes.starts_with("\xFF\xD8") ||
        ReachesEndOfImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());

    try {
        const auto loader = PhotoLoaderFor(bytes);
        if (!loader) {
            facts.Problem = "不是能识别的图像文件";
            return facts;
        }
        facts.Kind = std::string(loader->Kind);
        const VImage header = LoadPhoto(bytes, *loader);
        facts.Width = static_cast<uint32_t>(header.width());
        facts.Height = static_cast<uint32_t>(header.height());
        facts.Orientation = vips_image_get_orientation(header.get_image());
        // For a JPEG the check's own reading is the measure.
        if (const auto size = ReadJpegHeader(path); size && loader->Kind == "JPEG") {
            facts.Width = size->Width;
            facts.Height = size->Height;
        }
        facts.MeetsProportion = MeetsProportion(facts.Width, facts.Height);
        MakeThumbnail(bytes, *loader, thumbnailBox, facts);
    } catch (const std::exception&) {
        facts.Decodable = false;
        facts.ThumbnailWidth = facts.ThumbnailHeight = 0;
        facts.ThumbnailRgb.clear();
        facts.Problem = "图像数据已损坏，无法解码";
    }
    return facts;
}

std::string PhotoFactsText(const PhotoFacts& facts) {
    if (!facts.Readable) return facts.Problem;
    std::string text;
    if (facts.Width > 0) {
        text = facts.Kind + " " + std::to_string(facts.Width) + "×" + std::to_string(facts.Height) +
               " 像素，";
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
