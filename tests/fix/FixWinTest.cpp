// The fix core with Windows' image library, under wine: the Linux fix table's
// promises, with fixtures made by libjpeg here.
#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>
#include <jpeglib.h>
#include <sddl.h>
#include <cstdio>  // before jpeglib.h, which uses FILE

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "ColourProfiles.h"
#include "JpegFixtures.h"
#include "JpegWriter.h"
#include "WinTempDir.h"
#include "check/PhotoChecks.h"
#include "fix/DescribePhoto.h"
#include "fix/FallbackCmyk.h"
#include "fix/FixPhotos.h"
#include "platform/Files.h"
#include "platform/WidePath_win.h"
#include "run-model/CheckSession.h"

namespace qolt {
namespace {

// Integers rather than bytes, so that sums and differences of channels neither wrap nor need
// casts.
struct Colour {
    int R = 0, G = 0, B = 0;
};

// A picture of width x height as shown: grey, a red band over its top 40 rows
// and a blue block in its top left corner; stored turned so that the EXIF
// orientation turns it upright again.
std::string TurnedJpeg(int orientation) {
    const int shownWidth = 480, shownHeight = 640;
    // Orientations 5 to 8 swap the axes, so the stored picture is 640x480 for a shown one of
    // 480x640.
    const bool swap = orientation >= 5;
    const int W = swap ? shownHeight : shownWidth, H = swap ? shownWidth : shownHeight;
    test::JpegWriter writer(W, H, 3, JCS_RGB, 92);
    writer.Start();
    std::vector<JSAMPLE> row(static_cast<size_t>(W) * 3);
    // Walks the stored pixels in the order libjpeg wants them and asks of each where it will be
    // shown. The colours are then chosen in shown coordinates, the same for every orientation.
    for (int sy = 0; sy < H; ++sy) {
        for (int sx = 0; sx < W; ++sx) {
            // Where this stored pixel is shown.
            int x = sx, y = sy;
            // Orientation 1 needs no case, as x and y start out as the stored position. For 6,
            // with W = 640 and H = 480, the stored pixel (0, 0) is shown at (479, 0), the top
            // right corner, and the stored left columns become the top rows.
            switch (orientation) {
                case 2:
                    x = W - 1 - sx;
                    break;
                case 3:
                    x = W - 1 - sx;
                    y = H - 1 - sy;
                    break;
                case 4:
                    y = H - 1 - sy;
                    break;
                case 5:
                    x = sy;
                    y = sx;
                    break;
                case 6:
                    x = H - 1 - sy;
                    y = sx;
                    break;
                case 7:
                    x = H - 1 - sy;
                    y = W - 1 - sx;
                    break;
                case 8:
                    x = sy;
                    y = W - 1 - sx;
                    break;
            }
            Colour colour{128, 128, 128};
            if (y < 40) colour = {230, 20, 20};
            // Comes after the red band because the blue block lies within it and has to win. The
            // block makes the picture lopsided, so a mirrored copy can be told from a proper one.
            if (y < 40 && x < 80) colour = {20, 20, 230};
            JSAMPLE* p = &row[static_cast<size_t>(sx) * 3];
            p[0] = static_cast<JSAMPLE>(colour.R);
            p[1] = static_cast<JSAMPLE>(colour.G);
            p[2] = static_cast<JSAMPLE>(colour.B);
        }
        writer.WriteRow(row.data());
    }
    const std::string plain = writer.Finish();
    // The length is given because the block contains zero bytes; without it the string would end
    // right after the first four letters.
    std::string exif("Exif\0\0MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 25);
    exif += static_cast<char>(orientation);
    exif += std::string(6, '\0');
    // Added to the finished JPEG, so the same pixels could be encoded without any knowledge of the
    // tag.
    return test::WithApp1(plain, exif);
}

// A CMYK JPEG as Photoshop writes them (Adobe marker, inverted samples): no ink
// on the left half, full black on the right.
std::string CmykJpeg() {
    const int width = 500, height = 700;
    test::JpegWriter writer(width, height, 4, JCS_CMYK, 90);
    // Set before Start, since libjpeg writes this marker along with the header when compression
    // begins.
    writer.Info().write_Adobe_marker = TRUE;
    writer.Start();
    // With inverted samples 255 means no ink, so the row starts out as blank paper. Setting the
    // fourth sample of a pixel to 0 then gives full black from column 250 on.
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * 4, 255);
    for (int x = width / 2; x < width; ++x) row[static_cast<size_t>(x) * 4 + 3] = 0;
    // The picture changes only from left to right, so one row serves for all 700.
    for (int y = 0; y < height; ++y) writer.WriteRow(row.data());
    return writer.Finish();
}

// A 24-bit BMP, bottom row first: grey with a red band at its top.
std::string Bmp(int width, int height) {
    // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored in
    // 16, while 600 pixels take 1800 and need no padding.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::string out = "BM";
    // Writes a number with its lowest byte first, as BMP has it: put(54, 4) gives 54, 0, 0, 0.
    auto put = [&out](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    // The pixels start at byte 54, after a file header of 14 bytes and an information header of
    // 40. For 600x800 the whole file is 54 + 1800 * 800 = 1440054 bytes.
    put(54 + rowBytes * height, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(width, 4);
    put(height, 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(rowBytes * height, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    // A positive height in the header means that the bottom row is stored first, so the band at
    // the top of the picture comes last in the file.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const bool band = y < 40;
            out += static_cast<char>(band ? 20 : 128);   // blue
            out += static_cast<char>(band ? 20 : 128);   // green
            out += static_cast<char>(band ? 230 : 128);  // red
        }
        out.append(static_cast<size_t>(rowBytes - width * 3), '\0');
    }
    return out;
}

// A decoded picture with three bytes per pixel and no padding between rows.
struct Decoded {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgb;
    // There is no range check, so x and y must lie inside the picture. At a width of 390 the point
    // (10, 10) starts at byte (10 * 390 + 10) * 3 = 11730.
    Colour At(int x, int y) const {
        const uint8_t* p = &Rgb[(static_cast<size_t>(y) * Width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

// libjpeg's decoder, independent of the library under test.
Decoded Decode(const std::string& jpeg) {
    // The data must be a whole JPEG: libjpeg's standard error handler ends the process on a fatal
    // error instead of returning.
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    jpeg_read_header(&info, TRUE);
    // Goes between reading the header, which sets a default colour space, and starting the
    // decoder, which acts on it.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    Decoded out;
    out.Width = static_cast<int>(info.output_width);
    out.Height = static_cast<int>(info.output_height);
    // The output size is settled once decompression has started, so the buffer cannot be sized
    // earlier.
    out.Rgb.resize(static_cast<size_t>(out.Width) * out.Height * 3);
    while (info.output_scanline < info.output_height) {
        // Each row is decoded straight into its place in the buffer. The library moves
        // output_scanline on by itself, which is what ends the loop.
        JSAMPROW row = &out.Rgb[static_cast<size_t>(info.output_scanline) * out.Width * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return out;
}

// Reads through the product's own file class, which takes the UTF-8 paths used here. A file that
// cannot be opened gives an empty string, and a read that stops early gives the bytes read so far,
// so a comparison with the expected content fails in both cases.
std::string ReadAll(const std::string& path) {
    std::string bytes;
    ReadOnlyFile file;
    if (!file.Open(path)) return bytes;
    bytes.resize(file.Size());
    size_t done = 0;
    while (done < bytes.size()) {
        // One read may return less than was asked for, so reading goes on until the size is
        // reached or nothing more comes.
        const long n = file.Read(bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

// Uses a new session for each file, so a count of one can only come from this photo.
bool PassesCheck(const std::string& path) {
    CheckSession session;
    ClassifyPhoto(session, path);
    return session.PassCount == 1;
}

// The limits leave room for JPEG loss and scaling around the painted 230, 20, 20, while the grey
// of 128 fails on all three channels. IsBlue does the same for the block.
bool IsRed(Colour c) {
    return c.R > 180 && c.G < 90 && c.B < 90;
}
bool IsBlue(Colour c) {
    return c.B > 180 && c.R < 90 && c.G < 90;
}

// One input and its expected fate. Looks is called on decoded copies only, so it stays empty for
// photos that are refused or copied as they are.
struct PhotoCase {
    std::string Name;
    std::string Bytes;
    FixOutcome Outcome;
    std::string OutputName;                     // empty when nothing is written
    std::function<void(const Decoded&)> Looks;  // what the copy must show
    std::string Reason = {};                    // when not fixed, if it matters which
};

constexpr int Perceptual = 0;
// Taller than the check allows, so that each photo is corrected (a little is
// cut off), not copied.
constexpr int PatchWidth = 390, PatchHeight = 600;

// The mean absolute difference, in levels of 255, between the corrected copy
// and reference (RGB at the patches' own size), at the centre of each patch:
// the patches are test::RgbPatches' and test::CmykPatchInks', 5 across and 6 down.
double PatchDifference(const Decoded& image, const std::vector<uint8_t>& reference) {
    double sum = 0;
    int samples = 0;
    for (int band = 0; band < 6; ++band) {
        // Takes the centre of each patch as a share of each picture's own size. For the first
        // patch that is (39, 47) in a copy of 390x567 and (39, 50) in the reference of 390x600.
        // The 33 rows cut off shift the content by less than half a patch of 100 rows, so both
        // points stay within the same patch wherever the cut is made.
        for (int column = 0; column < 5; ++column) {
            const Colour shown =
                image.At((2 * column + 1) * image.Width / 10, (2 * band + 1) * image.Height / 12);
            const uint8_t* meant =
                &reference[(static_cast<size_t>((2 * band + 1) * PatchHeight / 12) * PatchWidth +
                            static_cast<size_t>((2 * column + 1) * PatchWidth / 10)) *
                           3];
            sum += std::abs(shown.R - meant[0]) + std::abs(shown.G - meant[1]) +
                   std::abs(shown.B - meant[2]);
            samples += 3;
        }
    }
    // The sum is over 6 * 5 * 3 = 90 channel values, so the result does not depend on the number
    // of patches.
    return sum / samples;
}

// Photos whose embedded profiles (a CMYK press unlike the fallback, an RGB
// display profile with a perceptual table alone) must be applied, against
// Little CMS's own conversion of what they hold; and photos whose profiles
// cannot be, refused with the Linux edition's reason.
void AddProfiledCases(std::vector<PhotoCase>& cases) {
    const std::string warm = test::MakeWarmCmykProfile();
    const std::vector<uint8_t> inks = test::CmykPatchInks(PatchWidth, PatchHeight);
    // The check captures the profile and the inks by value, because it runs long after this
    // function has returned.
    cases.push_back({"cmyk-profiled.jpg",
                     test::MakeProfiledJpeg(inks, PatchWidth, PatchHeight, 4, warm),
                     FixOutcome::Fixed, "cmyk-profiled.jpg", [warm, inks](const Decoded& image) {
                         const auto reference = test::ToSrgb(warm, inks, 4, Perceptual);
                         EXPECT_LT(PatchDifference(image, reference), 3.0);
                         // Not through the press profile, which the comparison
                         // above tells apart.
                         std::vector<uint8_t> press(inks.size() / 4 * 3);
                         // Four samples per pixel go in and three come out: 390 * 600 pixels are
                         // 936000 bytes of ink and 702000 of RGB.
                         FallbackCmykToSrgb(inks.data(), press.data(), inks.size() / 4);
                         // The lower limit matters as much as the upper one above: if both
                         // conversions gave nearly the same colours, the first comparison could
                         // not tell which of them was used.
                         EXPECT_GT(PatchDifference(image, press), 10.0);
                     }});
    const std::string turned = test::MakeTurnedRgbProfile();
    const std::vector<uint8_t> rgb = test::RgbPatches(PatchWidth, PatchHeight);
    // The RGB counterpart. Comparing with the raw samples shows that the profile was applied at
    // all, since a display profile that is ignored still gives a plausible picture.
    cases.push_back({"perceptual-only.jpg",
                     test::MakeProfiledJpeg(rgb, PatchWidth, PatchHeight, 3, turned),
                     FixOutcome::Fixed, "perceptual-only.jpg", [turned, rgb](const Decoded& image) {
                         const auto reference = test::ToSrgb(turned, rgb, 3, Perceptual);
                         EXPECT_LT(PatchDifference(image, reference), 3.0);
                         // Not read as if it had no profile.
                         EXPECT_GT(PatchDifference(image, rgb), 20.0);
                     }});
    // Three ways for a profile to be of no use: it lacks the table needed to read the photo, its
    // table is damaged, or it is for RGB while the pixels are CMYK. All must be refused for the
    // same reason, as guessing would change the colours.
    const std::pair<const char*, std::string> unusable[] = {
        {"no-input-profile.jpg", test::MakeProfiledJpeg(rgb, PatchWidth, PatchHeight, 3,
                                                        test::MakeRgbProfileWithoutInput())},
        {"unreadable-table.jpg",
         test::MakeProfiledJpeg(rgb, PatchWidth, PatchHeight, 3,
                                test::WithTagBytes(turned, "A2B0", 8, "\x7F\x7F\x7F\x7F"))},
        {"cmyk-with-rgb-profile.jpg",
         test::MakeProfiledJpeg(inks, PatchWidth, PatchHeight, 4, turned)},
    };
    for (const auto& [name, bytes] : unusable)
        cases.push_back({name, bytes, FixOutcome::NotFixed, "", nullptr, "无法转换照片的颜色"});
}

// Blue at the top left and red at the top right fix both the turn and the mirroring; the other two
// points show that the band does not run down a side. The 80 columns of the block shrink to about
// 70, and at most 36 columns are cut in all, so the point (10, 10) stays inside it.
void Upright(const Decoded& image) {
    EXPECT_TRUE(IsBlue(image.At(10, 10)));
    EXPECT_TRUE(IsRed(image.At(image.Width - 10, 10)));
    EXPECT_FALSE(IsRed(image.At(image.Width - 10, image.Height / 2)));
    EXPECT_FALSE(IsBlue(image.At(10, image.Height - 10)));
}

std::vector<PhotoCase> Cases() {
    std::vector<PhotoCase> cases;
    // All eight EXIF orientations, 1 being a picture that is already upright.
    for (int o = 1; o <= 8; ++o) {
        const std::string name = "turned-" + std::to_string(o) + ".jpg";
        cases.push_back({name, TurnedJpeg(o), FixOutcome::Fixed, name, Upright});
    }
    cases.push_back(
        {"cmyk.jpg", CmykJpeg(), FixOutcome::Fixed, "cmyk.jpg", [](const Decoded& image) {
             const Colour left = image.At(20, image.Height / 2);
             const Colour right = image.At(image.Width - 20, image.Height / 2);
             // Paper need not come out as pure white nor black ink as zero, so the limits are an
             // average of 220 and of 90 per channel.
             EXPECT_GT(left.R + left.G + left.B, 3 * 220);
             EXPECT_LT(right.R + right.G + right.B, 3 * 90);
         }});
    cases.push_back(
        {"bitmap.bmp", Bmp(600, 800), FixOutcome::Fixed, "bitmap.jpg", [](const Decoded& image) {
             EXPECT_TRUE(IsRed(image.At(image.Width / 2, 10)));
             EXPECT_FALSE(IsRed(image.At(image.Width / 2, image.Height / 2)));
         }});
    cases.push_back({"good.jpg", test::MakeJpeg({.Width = 390, .Height = 567}), FixOutcome::Copied,
                     "good.jpg", nullptr});
    const std::string whole = test::MakeJpeg({.Width = 800, .Height = 1000, .Quality = 95});
    // Half of a valid JPEG: the header is whole, but the picture data ends early.
    cases.push_back(
        {"cut.jpg", whole.substr(0, whole.size() / 2), FixOutcome::NotFixed, "", nullptr});
    cases.push_back({"text.jpg", "this is no photo, only text with a JPEG name",
                     FixOutcome::NotFixed, "", nullptr});
    AddProfiledCases(cases);
    return cases;
}

// Puts all cases in one folder and runs the fixer once. Each copy must pass the check and, if it
// was corrected, also have the exact size, no leftover metadata and the right look.
TEST(WindowsFix, EveryCopyPassesTheCheckAndStandsUpright) {
    test::WinTempDir root("qolt-fix");
    const std::string folder = root / "考场01";
    test::MakeWinDirectory(folder);
    const std::vector<PhotoCase> cases = Cases();
    for (const PhotoCase& c : cases) test::WriteWinFile(folder + "\\" + c.Name, c.Bytes);

    FixRequest request;
    request.Folder = folder;
    const FixResult result = FixPhotos(request);
    ASSERT_TRUE(result.Error.empty()) << result.Error;
    ASSERT_EQ(result.OutputFolder, folder + "_修正");
    ASSERT_EQ(result.Photos.size(), cases.size());

    std::map<std::string, const FixedPhoto*> byName;
    // The pointers lead into result.Photos, which is not changed while the map is in use.
    for (const FixedPhoto& photo : result.Photos) byName[photo.Name] = &photo;
    std::vector<std::string> written;
    for (const PhotoCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(byName.count(c.Name));
        const FixedPhoto& photo = *byName[c.Name];
        EXPECT_EQ(photo.Outcome, c.Outcome) << photo.Reason;
        // The chosen folder is only read.
        EXPECT_EQ(ReadAll(folder + "\\" + c.Name), c.Bytes);
        if (c.OutputName.empty()) {
            EXPECT_FALSE(photo.Reason.empty());
            if (!c.Reason.empty()) {
                EXPECT_EQ(photo.Reason, c.Reason);
            }
            continue;
        }
        written.push_back(c.OutputName);
        const std::string out = result.OutputFolder + "\\" + c.OutputName;
        const std::string bytes = ReadAll(out);
        EXPECT_TRUE(PassesCheck(out));
        if (c.Outcome == FixOutcome::Copied) {
            EXPECT_EQ(bytes, c.Bytes);
            continue;
        }
        const Decoded image = Decode(bytes);
        EXPECT_EQ(image.Width, 390);
        EXPECT_EQ(image.Height, 567);
        // 0xE1 and 0xE2 are the segments that carry EXIF data and colour profiles. An orientation
        // left in would turn the upright pixels once more, and an old profile would be applied to
        // colours already converted.
        EXPECT_EQ(test::FindSegment(bytes,
                                    [](const test::JpegSegment& s) {
                                        return s.Marker == 0xE1 || s.Marker == 0xE2;
                                    })
                      .has_value(),
                  false);
        if (c.Looks) c.Looks(image);
    }
    std::sort(written.begin(), written.end());
    // Compares the number of files, so anything left over in the new folder, such as a partial
    // copy of a refused photo, would show.
    EXPECT_EQ(test::WinListedNames(result.OutputFolder).size(), written.size());
    EXPECT_EQ(result.Count(FixOutcome::NotFixed),
              static_cast<size_t>(std::count_if(cases.begin(), cases.end(), [](const PhotoCase& c) {
                  return c.Outcome == FixOutcome::NotFixed;
              })));
}

TEST(WindowsFix, TheThumbnailStandsUprightAndFitsItsBox) {
    test::WinTempDir root("qolt-thumb");
    const std::string path = root / "相片.jpg";
    test::WriteWinFile(path, TurnedJpeg(6));
    const PhotoFacts facts = DescribePhoto(path, 120);
    ASSERT_TRUE(facts.Decodable) << facts.Problem;
    EXPECT_EQ(facts.Kind, "JPEG");
    // Width and height are those of the stored pixels, before turning; the thumbnail is made after
    // it.
    EXPECT_EQ(facts.Width, 640u);
    EXPECT_EQ(facts.Height, 480u);
    EXPECT_EQ(facts.Orientation, 6);
    // The caption gives both: the size the check measures and the one shown.
    EXPECT_TRUE(PhotoFactsText(facts).starts_with("JPEG 640×480 像素（转正后显示为 480×640），"))
        << PhotoFactsText(facts);
    // The shown picture is 480x640, and its longer side has to fit the box of 120: 480 * 120 / 640
    // = 90.
    EXPECT_EQ(facts.ThumbnailWidth, 90u);
    EXPECT_EQ(facts.ThumbnailHeight, 120u);
    ASSERT_EQ(facts.ThumbnailRgb.size(), size_t{90} * 120 * 3);
    // The pixel (2, 2) starts at byte 546. In the thumbnail the blue block is about 15 by 7
    // pixels, so this point is well inside it.
    const uint8_t* topLeft = &facts.ThumbnailRgb[(2 * 90 + 2) * 3];
    EXPECT_TRUE(IsBlue({topLeft[0], topLeft[1], topLeft[2]}));

    // Only the first 3000 bytes are kept, so the picture data cannot be complete.
    test::WriteWinFile(root / "cut.jpg", TurnedJpeg(1).substr(0, 3000));
    const PhotoFacts cut = DescribePhoto(root / "cut.jpg", 120);
    EXPECT_FALSE(cut.Decodable);
    EXPECT_EQ(cut.Problem, "图像数据已损坏，无法解码");
}

// One entry of a DACL as Windows explains it.
struct Grant {
    std::wstring Sid;
    ACCESS_MODE Mode = NOT_USED_ACCESS;
    DWORD Rights = 0;
    DWORD Inheritance = 0;
    // Gives both the order needed to sort the entries and the equality needed to compare them,
    // field by field.
    auto operator<=>(const Grant&) const = default;
};

// GoogleTest finds this by name and uses it to print entries when a comparison fails.
void PrintTo(const Grant& grant, std::ostream* out) {
    *out << FromWide(grant.Sid) << " mode " << grant.Mode << " rights 0x" << std::hex
         << grant.Rights << std::dec << " inheritance " << grant.Inheritance;
}

// Entries and Explicit are kept apart so that an entry that cannot be explained still shows in the
// count.
struct Access {
    bool Protected = false;       // nothing inherited from the folder above
    DWORD Entries = 0;            // every entry, inherited ones too
    std::vector<Grant> Explicit;  // sorted
};

// The DACL of the file or folder at path, read back from its handle; none
// when it cannot be read.
std::optional<Access> AccessOf(const std::string& path) {
    // Asks only for the right to read the security data. The backup flag is needed because
    // CreateFileW does not open a folder without it.
    HANDLE handle = CreateFileW(WidePath(path).c_str(), READ_CONTROL,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD read = GetSecurityInfo(handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                       nullptr, &dacl, nullptr, &descriptor);
    // The descriptor is a copy in memory, so the handle is no longer needed and is closed before
    // any early return.
    CloseHandle(handle);
    if (read != ERROR_SUCCESS) return std::nullopt;
    Access access;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    access.Protected = (control & SE_DACL_PROTECTED) != 0;
    access.Entries = dacl ? dacl->AceCount : 0;
    ULONG count = 0;
    EXPLICIT_ACCESSW* entries = nullptr;
    if (dacl && GetExplicitEntriesFromAclW(dacl, &count, &entries) == ERROR_SUCCESS) {
        for (ULONG i = 0; i < count; ++i) {
            Grant grant{L"?", entries[i].grfAccessMode, entries[i].grfAccessPermissions,
                        entries[i].grfInheritance};
            wchar_t* text = nullptr;
            // The trustee's name field holds a SID only when its form says so. Any other entry
            // keeps the question mark and so cannot equal an expected SID.
            if (entries[i].Trustee.TrusteeForm == TRUSTEE_IS_SID &&
                ConvertSidToStringSidW(static_cast<PSID>(entries[i].Trustee.ptstrName), &text)) {
                grant.Sid = text;
                LocalFree(text);
            }
            access.Explicit.push_back(grant);
        }
        LocalFree(entries);
    }
    // Freed last, because dacl points into the descriptor and has no memory of its own.
    LocalFree(descriptor);
    // Sorted so that a comparison does not depend on the order in which Windows lists the entries.
    std::sort(access.Explicit.begin(), access.Explicit.end());
    return access;
}

// The SID of the user running the test in its text form, or a question mark when it cannot be
// found out.
std::wstring UserSid() {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    unsigned char buffer[256];
    DWORD size = sizeof buffer;
    const bool got = GetTokenInformation(token, TokenUser, buffer, size, &size);
    CloseHandle(token);
    wchar_t* text = nullptr;
    // The SID lies in the buffer behind the structure, so it is turned into text while the buffer
    // is still there.
    if (!got || !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text))
        return L"?";
    std::wstring sid(text);
    LocalFree(text);
    return sid;
}

// Gives the folder exactly the DACL of sddl, nothing inherited.
bool SetFolderDacl(const std::string& folder, const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return false;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    // A copy that can be written to, since the call below takes a pointer to non-const characters.
    std::wstring path = WidePath(folder);
    // The protected flag is what keeps out entries from the folder above. The descriptor must live
    // until this call is done, as dacl points into it.
    const bool set =
        SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, dacl, nullptr) == ERROR_SUCCESS;
    LocalFree(descriptor);
    return set;
}

// Read back as Windows reports it. Wine keeps no DACL (no extended attributes
// for them in Debian's build): it turns the one asked for into Unix mode bits
// and reports the DACL those mean, so the entries are checked everywhere and
// their protection from the folder above only where it is kept.
TEST(WindowsFix, TheNewFolderAndEveryCopyInItAreTheUsersAndSystemsAlone) {
    test::WinTempDir root("qolt-private");
    const std::string folder = root / "考场02";
    test::MakeWinDirectory(folder);
    // The folder above lets everyone in and would pass that on.
    ASSERT_TRUE(SetFolderDacl(root.Path(), L"D:P(A;OICI;FA;;;WD)(A;OICI;FA;;;BU)"));
    // Read back to make sure that the setup took hold. Without an open folder above, private
    // copies would prove nothing.
    const auto above = AccessOf(root.Path());
    ASSERT_TRUE(above.has_value());
    ASSERT_TRUE(std::any_of(above->Explicit.begin(), above->Explicit.end(),
                            [](const Grant& grant) { return grant.Sid == L"S-1-1-0"; }));
    // The folder above was set as protected, so whether that flag can be read back tells if this
    // system keeps it at all.
    const bool keepsDacls = above->Protected;
    // One file for each way a copy comes about: copied as it is, turned, converted from CMYK, and
    // carried over.
    test::WriteWinFile(folder + "\\good.jpg", test::MakeJpeg({.Width = 390, .Height = 567}));
    test::WriteWinFile(folder + "\\turned.jpg", TurnedJpeg(6));
    test::WriteWinFile(folder + "\\cmyk.jpg", CmykJpeg());
    // Carried over unchecked, by the same writer.
    test::WriteWinFile(folder + "\\考生证件编号.jpg", "名单");

    FixRequest request;
    request.Folder = folder;
    const FixResult result = FixPhotos(request);
    ASSERT_TRUE(result.Error.empty()) << result.Error;
    ASSERT_EQ(result.Count(FixOutcome::NotFixed), 0u);

    const std::wstring user = UserSid();
    // Builds the exact list expected: full access for the user and for the system account,
    // S-1-5-18. It is sorted because the list read back is sorted too.
    const auto alone = [&](DWORD inheritance) {
        std::vector<Grant> grants{{user, GRANT_ACCESS, FILE_ALL_ACCESS, inheritance},
                                  {L"S-1-5-18", GRANT_ACCESS, FILE_ALL_ACCESS, inheritance}};
        std::sort(grants.begin(), grants.end());
        return grants;
    };
    // The folder passes its entries on to what is made in it, while a file has nothing below it to
    // pass them to, so the two need different inheritance flags.
    std::vector<std::pair<std::string, DWORD>> objects = {
        {result.OutputFolder, SUB_CONTAINERS_AND_OBJECTS_INHERIT}};
    for (const std::string& name : test::WinListedNames(result.OutputFolder))
        objects.push_back({result.OutputFolder + "\\" + name, NO_INHERITANCE});
    // The folder and its four files; a missing copy would otherwise just be left untested.
    ASSERT_EQ(objects.size(), 5u);
    for (const auto& [path, inheritance] : objects) {
        SCOPED_TRACE(path);
        const auto access = AccessOf(path);
        ASSERT_TRUE(access.has_value());
        // Counts inherited entries too, so one let in from the open folder above would be noticed.
        EXPECT_EQ(access->Entries, 2u);
        EXPECT_EQ(access->Explicit, alone(inheritance));
        if (keepsDacls) {
            EXPECT_TRUE(access->Protected);
        }
    }
}

}  // namespace
}  // namespace qolt
