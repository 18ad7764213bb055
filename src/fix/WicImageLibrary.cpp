/*
 * Recognises, measures, renders and shrinks picture files through WIC, and hands JPEG encoding to
 * libjpeg. Each method that decodes starts COM for its own scope and opens a fresh decoder over
 * the caller's bytes, so nothing is kept between calls; the PhotoHeader from ReadHeader is what
 * links it to a later Render or Thumbnail. Those two decode pixels as the file stores them,
 * resample them while still unturned, and turn them upright last. A failed decoding step ends in
 * ImageError, an unusable colour profile in ColourConversionError.
 */
#include "WicImageLibrary.h"

#include <objbase.h>
#include <wincodec.h>
#include <windows.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ColourProfile.h"
#include "FallbackCmyk.h"
#include "JpegMarkers.h"
#include "LibjpegEncoding.h"
#include "Orientation.h"
#include "ResamplePixels.h"
#include "UprightPixels.h"

namespace qolt {
namespace {

using Microsoft::WRL::ComPtr;

// Our workers start without COM; a thread that has it (the window's) keeps its own.
class ComOnThisThread {
  public:
    // S_FALSE, for a thread already in the multithreaded apartment, is a success too and needs its
    // own CoUninitialize. RPC_E_CHANGED_MODE, for an apartment-threaded one, took no reference, so
    // Started stays false.
    ComOnThisThread() : Started(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
    ~ComOnThisThread() {
        if (Started) CoUninitialize();
    }
    // A copy would answer one CoInitializeEx with two CoUninitialize calls.
    ComOnThisThread(const ComOnThisThread&) = delete;
    ComOnThisThread& operator=(const ComOnThisThread&) = delete;

  private:
    bool Started;
};

void Check(HRESULT result, const char* what) {
    if (FAILED(result)) throw ImageError(what);
}

// Goes by the leading bytes alone, so a file cut off after its signature still gets a kind. Gives
// an empty view when nothing matches; the views point at literals, so they may outlive bytes.
std::string_view KindByContent(std::string_view bytes) {
    auto at = [&](size_t offset, std::string_view magic) {
        // The size is tested first because substr throws for an offset past the end.
        return bytes.size() >= offset + magic.size() && bytes.substr(offset, magic.size()) == magic;
    };
    if (at(0, "\xFF\xD8\xFF")) return "JPEG";
    if (at(0, "\x89PNG\r\n\x1A\n")) return "PNG";
    if (at(0, "BM")) return "BMP";
    if (at(0, "RIFF") && at(8, "WEBP")) return "WebP";
    // The length is given because the signature holds a NUL, at which a plain literal would end.
    if (at(0, std::string_view("II*\0", 4)) || at(0, std::string_view("MM\0*", 4))) return "TIFF";
    if (at(0, "GIF87a") || at(0, "GIF89a")) return "GIF";
    // An ISO media file begins with a four-byte box size, so the box type stands at 4 and the
    // major brand at 8. The list of compatible brands further on is not looked at.
    if (at(4, "ftyp")) {
        for (std::string_view brand :
             {"heic", "heix", "heim", "heis", "hevc", "mif1", "msf1", "avif"})
            if (at(8, brand)) return "HEIF";
    }
    return {};
}

// A decoder for the bytes, which must outlive it.
struct Decoding {
    ComPtr<IWICImagingFactory> Factory;
    ComPtr<IWICStream> Stream;
    ComPtr<IWICBitmapDecoder> Decoder;
    ComPtr<IWICBitmapFrameDecode> Frame;
};

// Returns the first failing step's code instead of throwing, because KindOf must tell a missing
// codec from other failures.
HRESULT OpenDecoding(std::string_view bytes, Decoding& decoding) {
    HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_PPV_ARGS(&decoding.Factory));
    if (FAILED(result)) return result;
    result = decoding.Factory->CreateStream(&decoding.Stream);
    if (FAILED(result)) return result;
    result = decoding.Stream->InitializeFromMemory(
        reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())), static_cast<DWORD>(bytes.size()));
    if (FAILED(result)) return result;
    result = decoding.Factory->CreateDecoderFromStream(
        decoding.Stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoding.Decoder);
    if (FAILED(result)) return result;
    // Only the first frame is used; further pages or animation frames are ignored.
    return decoding.Decoder->GetFrame(0, &decoding.Frame);
}

Decoding Open(std::string_view bytes) {
    // The stream takes its length as a DWORD. Without this test 4 GiB plus 10 bytes would be
    // opened as 10 bytes.
    if (bytes.size() > MAXDWORD) throw ImageError("too large");
    Decoding decoding;
    Check(OpenDecoding(bytes, decoding), "cannot decode");
    return decoding;
}

// Gives 1 to 8, or 0 when there is no reader, no tag, another value type or a number out of range.
// ReadHeader takes 0 as the sign to look elsewhere.
int OrientationByMetadata(IWICBitmapFrameDecode* frame, std::string_view kind) {
    ComPtr<IWICMetadataQueryReader> reader;
    if (FAILED(frame->GetMetadataQueryReader(&reader))) return 0;
    const wchar_t* query = kind == "JPEG" ? L"/app1/ifd/{ushort=274}" : L"/ifd/{ushort=274}";
    PROPVARIANT value;
    // Makes the PropVariantClear below valid even when the query fails and fills nothing in.
    PropVariantInit(&value);
    int orientation = 0;
    if (SUCCEEDED(reader->GetMetadataByName(query, &value)) && value.vt == VT_UI2 &&
        value.uiVal >= 1 && value.uiVal <= 8)
        orientation = value.uiVal;
    PropVariantClear(&value);
    return orientation;
}

// Compares exact formats, so a palette picture counts as colour even if its entries are all grey.
bool IsGreyFormat(const WICPixelFormatGUID& format) {
    return format == GUID_WICPixelFormatBlackWhite || format == GUID_WICPixelFormat2bppGray ||
           format == GUID_WICPixelFormat4bppGray || format == GUID_WICPixelFormat8bppGray ||
           format == GUID_WICPixelFormat16bppGray ||
           format == GUID_WICPixelFormat16bppGrayFixedPoint ||
           format == GUID_WICPixelFormat16bppGrayHalf ||
           format == GUID_WICPixelFormat32bppGrayFloat ||
           format == GUID_WICPixelFormat32bppGrayFixedPoint;
}

bool IsCmykFormat(const WICPixelFormatGUID& format) {
    return format == GUID_WICPixelFormat32bppCMYK || format == GUID_WICPixelFormat64bppCMYK ||
           format == GUID_WICPixelFormat40bppCMYKAlpha ||
           format == GUID_WICPixelFormat80bppCMYKAlpha;
}

// The decision every system makes alike (WIC cannot be asked for an intent):
// a profile that does not fit the pixels, or offers no intent to read them
// with, leaves the colours unknown.
void RefuseUnusableProfile(Decoding& decoding, IWICColorContext& context) {
    UINT size = 0;
    std::string icc;
    // The first call asks only for the length, the second fetches the bytes. If either fails, icc
    // stays empty.
    if (SUCCEEDED(context.GetProfileBytes(0, nullptr, &size)) && size > 0) {
        icc.resize(size);
        if (FAILED(context.GetProfileBytes(size, reinterpret_cast<BYTE*>(icc.data()), &size)))
            icc.clear();
    }
    WICPixelFormatGUID format;
    Check(decoding.Frame->GetPixelFormat(&format), "no pixel format");
    const auto profile = ReadColourProfile(icc);
    // Anything but CMYK is expected to carry an RGB profile, so a CMYK profile on BGR pixels
    // throws. Grey frames do not get here, as DecodeRect keeps them away from their profile.
    if (!profile || profile->Intents.empty() ||
        profile->Space != (IsCmykFormat(format) ? ProfileSpace::Cmyk : ProfileSpace::Rgb))
        throw ColourConversionError();
}

// The frame's embedded ICC profile; none when it has none.
ComPtr<IWICColorContext> EmbeddedProfile(Decoding& decoding) {
    UINT count = 0;
    if (FAILED(decoding.Frame->GetColorContexts(0, nullptr, &count)) || count == 0) return {};
    // WIC fills contexts that the caller has created: contexts owns them, raw lends their pointers
    // to the call.
    std::vector<ComPtr<IWICColorContext>> contexts(count);
    std::vector<IWICColorContext*> raw(count);
    for (UINT i = 0; i < count; ++i) {
        if (FAILED(decoding.Factory->CreateColorContext(&contexts[i]))) return {};
        raw[i] = contexts[i].Get();
    }
    if (FAILED(decoding.Frame->GetColorContexts(count, raw.data(), &count)) || count == 0)
        return {};
    WICColorContextType type;
    // Only the first context counts, and one that holds an EXIF colour space number instead of a
    // profile is treated as none.
    if (FAILED(raw[0]->GetType(&type)) || type != WICColorContextProfile) return {};
    return contexts[0];
}

// The frame through its embedded profile to sRGB, when it has one and the
// system can apply it; else the frame itself.
ComPtr<IWICBitmapSource> ThroughEmbeddedProfile(Decoding& decoding, const WICPixelFormatGUID& to) {
    ComPtr<IWICBitmapSource> frame = decoding.Frame;
    const ComPtr<IWICColorContext> profile = EmbeddedProfile(decoding);
    if (!profile) return frame;
    // Throws for a profile that must not be applied, whereas a WIC failure further down falls back
    // to the untransformed frame.
    RefuseUnusableProfile(decoding, *profile.Get());
    ComPtr<IWICColorContext> srgb;
    ComPtr<IWICColorTransform> transform;
    if (FAILED(decoding.Factory->CreateColorContext(&srgb)) ||
        FAILED(srgb->InitializeFromExifColorSpace(1)) ||
        FAILED(decoding.Factory->CreateColorTransformer(&transform)) ||
        FAILED(transform->Initialize(decoding.Frame.Get(), profile.Get(), srgb.Get(), to)))
        return frame;
    // A transform that only copies (as wine's does) would hand CMYK on as it is.
    WICPixelFormatGUID out;
    if (FAILED(transform->GetPixelFormat(&out)) || out != to) return frame;
    return transform;
}

// The stored picture's pixels in rect, 8-bit grey or RGB on white.
PhotoPixels DecodeRect(Decoding& decoding, const PixelRect& rect) {
    WICPixelFormatGUID format;
    Check(decoding.Frame->GetPixelFormat(&format), "no pixel format");
    const bool grey = IsGreyFormat(format);
    // WIC would turn CMYK without a profile into light plainly; the Linux
    // edition assumes a press profile, and so does this one.
    const bool pressCmyk = IsCmykFormat(format) && !EmbeddedProfile(decoding);
    const WICPixelFormatGUID wanted = grey        ? GUID_WICPixelFormat8bppGray
                                      : pressCmyk ? GUID_WICPixelFormat32bppCMYK
                                                  : GUID_WICPixelFormat32bppBGRA;
    ComPtr<IWICBitmapSource> source = decoding.Frame;
    // Grey keeps its stored values without any profile, and press CMYK has no profile to go
    // through.
    if (!grey && !pressCmyk)
        source = ThroughEmbeddedProfile(decoding, GUID_WICPixelFormat32bppBGRA);
    ComPtr<IWICBitmapSource> converted;
    // Brings a frame that was handed back untransformed to the wanted layout, so the loop below
    // can count on one or four bytes a pixel.
    Check(WICConvertBitmapSource(wanted, source.Get(), &converted), "cannot convert the colours");

    PhotoPixels pixels;
    pixels.Width = rect.Width;
    pixels.Height = rect.Height;
    pixels.Channels = grey ? 1 : 3;
    // Widened before multiplying: 40000 by 40000 pixels in three channels take 4,800,000,000
    // bytes, more than 32 bits hold.
    pixels.Bytes.resize(size_t{rect.Width} * rect.Height * static_cast<size_t>(pixels.Channels));
    // Top to bottom in strips, so that only the result is whole in memory.
    constexpr UINT StripRows = 64;
    // BGRA and CMYK both take four bytes a pixel; rows are packed without padding.
    const UINT stride = rect.Width * (grey ? 1 : 4);
    std::vector<BYTE> strip(size_t{stride} * StripRows);
    for (UINT top = 0; top < rect.Height; top += StripRows) {
        // The last strip may be shorter: 150 rows are read as 64, 64 and 22.
        const UINT rows = std::min(StripRows, rect.Height - top);
        const WICRect area{static_cast<INT>(rect.X), static_cast<INT>(rect.Y + top),
                           static_cast<INT>(rect.Width), static_cast<INT>(rows)};
        BYTE* out = &pixels.Bytes[size_t{top} * rect.Width * static_cast<size_t>(pixels.Channels)];
        // Grey already has the result's layout and is decoded straight into it; the others pass
        // through strip to be reduced to three channels.
        Check(converted->CopyPixels(&area, stride, stride * rows, grey ? out : strip.data()),
              "cannot decode the pixels");
        if (grey) continue;
        if (pressCmyk) {
            FallbackCmykToSrgb(strip.data(), out, size_t{rect.Width} * rows);
            continue;
        }
        for (size_t i = 0, n = size_t{rect.Width} * rows; i < n; ++i) {
            const BYTE* bgra = &strip[i * 4];
            const unsigned alpha = bgra[3];
            for (int c = 0; c < 3; ++c) {
                // Flattened on white, as the Linux edition does.
                const unsigned value = bgra[2 - c];
                // The 127 rounds to the nearest value: 100 at alpha 128 gives (12800 + 32385 +
                // 127) / 255 = 177. Alpha 0 gives 255, and alpha 255 leaves the value as it is.
                out[i * 3 + static_cast<size_t>(c)] =
                    static_cast<uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255);
            }
        }
    }
    return pixels;
}

// Called before COM and the decoder are started, so a truncated JPEG costs no decoding. Other
// kinds pass unchecked.
void RefuseCutShort(std::string_view bytes, const PhotoHeader& header) {
    if (header.Kind == "JPEG" && !JpegReachesItsEnd(bytes)) throw ImageError("cut short");
}

// Repeats each grey byte three times, so 80 becomes 80, 80, 80. Any channel count other than 3 is
// read as one byte a pixel.
PhotoPixels AsRgb(PhotoPixels pixels) {
    if (pixels.Channels == 3) return pixels;
    PhotoPixels rgb;
    rgb.Width = pixels.Width;
    rgb.Height = pixels.Height;
    rgb.Channels = 3;
    rgb.Bytes.resize(pixels.Bytes.size() * 3);
    for (size_t i = 0; i < pixels.Bytes.size(); ++i)
        rgb.Bytes[i * 3] = rgb.Bytes[i * 3 + 1] = rgb.Bytes[i * 3 + 2] = pixels.Bytes[i];
    return rgb;
}

}  // namespace

std::optional<std::string> WicImageLibrary::KindOf(std::string_view bytes) const {
    const std::string_view kind = KindByContent(bytes);
    if (kind.empty()) return std::nullopt;
    // WebP and HEIF decode only where Windows has their extensions.
    const ComOnThisThread com;
    // Declared after com, here and in the methods below, so that its interfaces are released
    // before CoUninitialize runs.
    Decoding decoding;
    // Other failures, such as a damaged file's, still yield the kind; ReadHeader then throws for
    // them.
    if (OpenDecoding(bytes, decoding) == WINCODEC_ERR_COMPONENTNOTFOUND) return std::nullopt;
    return std::string(kind);
}

PhotoHeader WicImageLibrary::ReadHeader(std::string_view bytes) const {
    const ComOnThisThread com;
    Decoding decoding = Open(bytes);
    PhotoHeader header;
    // Empty when WIC can open a format that KindByContent does not list.
    header.Kind = std::string(KindByContent(bytes));
    UINT width = 0, height = 0;
    Check(decoding.Frame->GetSize(&width, &height), "no size");
    // The sides as stored, before any turning; Render and Thumbnail swap them where the
    // orientation asks for it.
    header.Width = width;
    header.Height = height;
    int orientation = OrientationByMetadata(decoding.Frame.Get(), header.Kind);
    // Where the JPEG decoder reads no metadata (wine's), the EXIF segment is read here.
    if (orientation == 0 && header.Kind == "JPEG") orientation = JpegExifOrientation(bytes);
    header.Orientation = orientation == 0 ? 1 : orientation;
    return header;
}

PhotoPixels WicImageLibrary::Render(std::string_view bytes, const PhotoHeader& header,
                                    const PixelRect& keep, uint32_t width, uint32_t height) const {
    RefuseCutShort(bytes, header);
    const ComOnThisThread com;
    Decoding decoding = Open(bytes);
    // keep, width and height describe the upright picture, while the decoder knows only the stored
    // one.
    const PixelRect stored = StoredRect(keep, header.Width, header.Height, header.Orientation);
    const bool swap = OrientationSwapsSides(header.Orientation);
    PhotoPixels pixels = DecodeRect(decoding, stored);
    // With swapped sides a wanted 600 by 400 is resampled to 400 by 600, and turning makes it 600
    // by 400.
    pixels = ResamplePixels(pixels, swap ? height : width, swap ? width : height);
    return UprightPixels(pixels, header.Orientation);
}

PhotoPixels WicImageLibrary::Thumbnail(std::string_view bytes, const PhotoHeader& header,
                                       uint32_t box) const {
    RefuseCutShort(bytes, header);
    const ComOnThisThread com;
    Decoding decoding = Open(bytes);
    // A box of 0 counts as 1.
    const double fitBox = std::max<uint32_t>(box, 1);
    const bool swap = OrientationSwapsSides(header.Orientation);
    const double shownWidth = swap ? header.Height : header.Width;
    const double shownHeight = swap ? header.Width : header.Height;
    // The 1.0 keeps a picture smaller than the box from being enlarged.
    const double fit = std::min({fitBox / shownWidth, fitBox / shownHeight, 1.0});
    const auto side = [&](uint32_t stored) {
        // A 4000 by 3000 picture in a box of 256 has fit 0.064 and becomes 256 by 192. At 10000 by
        // 10 the short side would round to 0, so it is held at 1.
        return std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(stored * fit)));
    };
    // The whole picture is decoded at full size first, so memory use follows the picture and not
    // the box.
    PhotoPixels pixels = DecodeRect(decoding, {0, 0, header.Width, header.Height});
    pixels = ResamplePixels(pixels, side(header.Width), side(header.Height));
    return AsRgb(UprightPixels(pixels, header.Orientation));
}

std::string WicImageLibrary::EncodeJpeg(const PhotoPixels& pixels, int quality) const {
    return EncodeWithLibjpeg(pixels, quality);
}

const ImageLibrary& PhotoImageLibrary() {
    // Built once, on the first call, even if several threads arrive together; it has no fields, so
    // they can share it.
    static const WicImageLibrary library;
    return library;
}

}  // namespace qolt
