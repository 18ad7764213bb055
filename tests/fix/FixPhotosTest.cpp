/*
 * Runs the photo fixer over folders built on the spot and examines what it leaves behind: names,
 * sizes, pixels, reasons, file modes and the run log. A typical test adds files to the fixture's
 * folder, calls FixPhotos, looks each result up by its original name and then compares or decodes
 * the file in the output folder. That output folder is a sibling of the source with a suffix added
 * to its name, so tests can compare the source before and after, or look for the sibling's
 * absence. Tests that need several folders, modes or image libraries build their own request and
 * folder for each case, so that no case sees another's files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <new>
#include <set>
#include <stdexcept>

#include "ColourProfiles.h"
#include "FixFolderFixture.h"
#include "JpegFixtures.h"
#include "PackerFixtures.h"
#include "PhotoFixtures.h"
#include "TempDir.h"
#include "check/FolderSnapshot.h"
#include "check/PhotoChecks.h"
#include "fix/FixPhotos.h"
#include "fix/ImageLibrary.h"
#include "fix/VipsPhotoLoading.h"

namespace qolt {
namespace {

using test::Decode;
using vips::VImage;

// Mostly red where the picture has the marker bar, grey where it has not.
bool RedIn(const VImage& image, int top, int height) {
    // Averages whole rows, so a bar counts only when it fills nearly all of the strip; a strip
    // half red and half grey fails. Both bands are needed: a white strip is high in red too, but
    // its green is not below 70. The strip must lie inside the image, or libvips raises an error.
    const VImage area = image.extract_area(0, top, image.width(), height);
    return area[0].avg() > 200 && area[1].avg() < 70;
}

// One input file and what the fixer must make of it. Width and Height are those of the copy, not
// of the input, and stay 0 when no copy is expected.
struct PhotoCase {
    std::string Name;
    std::string Bytes;
    FixOutcome Outcome;
    std::string OutputName;  // empty when nothing is written
    uint32_t Width = 0, Height = 0;
};

// Gives each test a fresh source folder, since GoogleTest builds a new fixture object for every
// test.
class FixPhotosTest : public ::testing::Test {
  protected:
    // Runs before the test body because the tests encode and decode pictures with libvips
    // themselves, before and after the fixer does.
    void SetUp() override { StartImageLibrary(); }

    // Fixes the fixture's folder with the default library and no progress or cancel hooks; tests
    // that need those fill in a FixRequest of their own.
    FixResult Fix(unsigned workers = 0) {
        FixRequest request;
        request.Folder = Folder.Path();
        request.Workers = workers;
        return FixPhotos(request);
    }

    // Looks up by the original name, not the output name, because a renamed photo such as scan.png
    // is listed under the name it came with. The pointer leads into result.Photos, so it is good
    // only while that result lives. A name that is not listed gives null.
    const FixedPhoto* Find(const FixResult& result, const std::string& name) {
        for (const FixedPhoto& photo : result.Photos)
            if (photo.Name == name) return &photo;
        return nullptr;
    }

    // The source folder. The fixer writes beside it, under the same path with a suffix.
    test::PhotoFolder Folder;
};

// Portrait as shown, stored on its side as phones do, with the bar at the shown top.
std::string PhoneStylePhoto() {
    // The quarter turns cancel out: the upright 480x640 picture is stored as 640x480 after a
    // clockwise turn of 270 degrees, and orientation 6 asks for another 90 clockwise when it is
    // shown. A fixer that ignored the tag would put the bar on a side.
    return test::MakeOrientedJpeg(test::GreyWithRedBar(480, 640, 0, 40).rot270(), 6);
}

std::vector<PhotoCase> MixedFolder() {
    const VImage face = test::GreyWithRedBar(600, 800, 20, 40);
    // The expected sizes follow from the width of 390. The 900x1300 photo scales to 390x563 (1300
    // * 390 / 900 = 563.3) and needs no cut. A 480x640 photo brought to a height of 567 would be
    // 425 wide, so its sides are cut to 390. The 390x800 photo already has the width and loses 233
    // rows.
    return {
        {"oversized.jpg", test::MakeNoisyJpeg(900, 1300, 1), FixOutcome::Fixed, "oversized.jpg",
         390, 563},
        {"wide.jpg", qolt::test::MakeJpeg({.Width = 480, .Height = 640}), FixOutcome::Fixed,
         "wide.jpg", 390, 567},
        {"tall.jpg", test::MakeJpeg(test::GreyWithRedBar(390, 800, 60, 30)), FixOutcome::Fixed,
         "tall.jpg", 390, 567},
        {"png-named.jpg", test::MakePng(face), FixOutcome::Fixed, "png-named.jpg", 390, 567},
        {"scan.png", test::MakePng(test::GreyWithRedBar(390, 567, 0, 10)), FixOutcome::Fixed,
         "scan.jpg", 390, 567},
        {"bitmap.bmp", test::MakeBmp(face), FixOutcome::Fixed, "bitmap.jpg", 390, 567},
        {"progressive.jpg",
         qolt::test::MakeJpeg({.Width = 800, .Height = 1000, .Progressive = true}),
         FixOutcome::Fixed, "progressive.jpg", 390, 567},
        {"phone.jpg", PhoneStylePhoto(), FixOutcome::Fixed, "phone.jpg", 390, 567},
        {"cmyk.jpg", test::MakeCmykJpeg(500, 700), FixOutcome::Fixed, "cmyk.jpg", 390, 567},
        {"broken.jpg", "this is no photo, only text with a JPEG name", FixOutcome::NotFixed, "", 0,
         0},
        {"good.jpg", qolt::test::MakeJpeg({.Width = 390, .Height = 567}), FixOutcome::Copied,
         "good.jpg", 390, 567},
    };
}

// Drives the whole table through one run, then checks the result three ways: the fixer's own
// report, the files on disk, and the verdict of the folder check on the new folder.
TEST_F(FixPhotosTest, EveryFixableKindComesOutCheckingCleanAndTheOriginalsStayUntouched) {
    const auto cases = MixedFolder();
    for (const PhotoCase& c : cases) Folder.Add(c.Name, c.Bytes);
    // A file that is neither a photo nor the ID list. It must show up in LeftOut and not among the
    // photos, which is why the photo count below equals the number of cases.
    Folder.Add("Thumbs.db", std::string(4096, '\0'));
    // Guards the fixture: if the noisy picture ever compressed to 2 MiB or less, the case would no
    // longer exercise the size limit and would pass for the wrong reason.
    ASSERT_GT(cases[0].Bytes.size(), 2u * 1048576) << "the oversized photo is not oversized";
    // Both records are taken before the run and compared after it, once through the fixture's
    // listing and once through the snapshot that the product code takes.
    const auto before = Folder.Contents();
    const auto snapshotBefore = SnapshotFolder(Folder.Path() + "/");
    ASSERT_TRUE(snapshotBefore);

    const FixResult result = Fix();

    ASSERT_EQ(result.Error, "");
    EXPECT_FALSE(result.Cancelled);
    EXPECT_EQ(result.OutputFolder, Folder.Path() + "_修正");
    EXPECT_EQ(result.Folder, Folder.Path());
    ASSERT_EQ(result.Photos.size(), cases.size());

    std::set<std::string> expectedNames;
    // Counts the copies that should exist, ten here: nine fixed and one copied. It is compared
    // with the check's pass count further down.
    size_t written = 0;
    for (const PhotoCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const FixedPhoto* photo = Find(result, c.Name);
        ASSERT_NE(photo, nullptr);
        EXPECT_EQ(photo->Outcome, c.Outcome) << photo->Reason;
        // A refused photo must give a reason, and there is no file to open, so the remaining
        // checks are skipped.
        if (c.OutputName.empty()) {
            EXPECT_NE(photo->Reason, "");
            continue;
        }
        EXPECT_EQ(photo->OutputName, c.OutputName);
        EXPECT_EQ(photo->Width, c.Width);
        EXPECT_EQ(photo->Height, c.Height);
        expectedNames.insert(c.OutputName);
        ++written;
        const std::string out = test::ReadFile(result.OutputFolder + "/" + c.OutputName);
        // The reported size must be that of the file as it lies on disk, and that same file must
        // keep within the limit.
        EXPECT_EQ(photo->Bytes, out.size());
        EXPECT_LE(out.size(), MaxPhotoBytes);
        if (c.Outcome == FixOutcome::Copied) {
            // A photo that already meets the rules must come through byte for byte; decoding and
            // encoding it again would lose quality for nothing.
            EXPECT_EQ(out, c.Bytes);
        } else {
            // 0xC0 marks a baseline JPEG frame. The progressive input has to be encoded anew to
            // get it, and so do the PNG and BMP inputs.
            EXPECT_EQ(test::JpegFrameMarker(out), 0xC0);
            const VImage image = Decode(out);
            EXPECT_EQ(image.width(), static_cast<int>(c.Width));
            EXPECT_EQ(image.height(), static_cast<int>(c.Height));
        }
    }

    // Exactly the expected names, nothing else: no broken photo, no Thumbs.db, no leftovers.
    std::set<std::string> names;
    for (const auto& [name, bytes] : test::FilesIn(result.OutputFolder)) names.insert(name);
    EXPECT_EQ(names, expectedNames);
    EXPECT_EQ(result.LeftOut, std::vector<std::string>{"Thumbs.db"});

    // The new folder goes through the same check users run, so the fixer and the check cannot
    // drift apart on what counts as acceptable.
    const CheckSession check = test::CheckFolder(result.OutputFolder);
    EXPECT_EQ(check.FailCount, 0);
    EXPECT_EQ(check.WarnCount, 0);
    EXPECT_EQ(check.PassCount, static_cast<int32_t>(written));

    EXPECT_EQ(Folder.Contents(), before);
    const auto snapshotAfter = SnapshotFolder(Folder.Path() + "/");
    ASSERT_TRUE(snapshotAfter);
    EXPECT_TRUE(SameFolderContents(*snapshotBefore, *snapshotAfter));

    EXPECT_EQ(result.Count(FixOutcome::Fixed), 9u);
    EXPECT_EQ(result.Count(FixOutcome::Copied), 1u);
    EXPECT_EQ(result.Count(FixOutcome::NotFixed), 1u);
    EXPECT_EQ(Find(result, "broken.jpg")->Reason, "不是能识别的图像文件");
}

// Looks at pixels rather than the reported size, because a photo turned the wrong way and then
// cropped could still measure 390x567.
TEST_F(FixPhotosTest, AnUprightPhoneStylePhotoKeepsItsTopAtTheTop) {
    Folder.Add("phone.jpg", PhoneStylePhoto());
    const FixResult result = Fix();
    ASSERT_EQ(result.Count(FixOutcome::Fixed), 1u) << result.Photos[0].Reason;
    const VImage out = Decode(test::ReadFile(result.OutputFolder + "/phone.jpg"));
    ASSERT_EQ(out.width(), 390);
    ASSERT_EQ(out.height(), 567);
    // The bar is 40 of 640 rows, which at a height of 567 becomes about 35. Rows 5 to 25 therefore
    // lie well inside it, away from the blurred edge.
    EXPECT_TRUE(RedIn(out, 5, 20));
    EXPECT_FALSE(RedIn(out, 100, 400));
    // A clockwise quarter turn brings the left edge to the top, so this looks at the 20 leftmost
    // columns of the copy.
    EXPECT_FALSE(RedIn(out.rot90(), 0, 20));  // not on a side either
}

TEST_F(FixPhotosTest, TheCropOfATooTallPhotoKeepsItsTop) {
    // Bars near the top and near the bottom of a 390x1000 photo.
    const VImage tall =
        test::WithRedBlock(test::GreyWithRedBar(390, 1000, 100, 30), 0, 900, 390, 60);
    // Encoded at 95 to keep the edges of the bars sharp enough for the row checks below.
    Folder.Add("tall.jpg", test::MakeJpeg(tall, 95));
    const FixResult result = Fix();
    ASSERT_EQ(result.Count(FixOutcome::Fixed), 1u) << result.Photos[0].Reason;
    const VImage out = Decode(test::ReadFile(result.OutputFolder + "/tall.jpg"));
    ASSERT_EQ(out.height(), 567);
    // The top bar survives, only a small margin above it cut (a centred cut
    // would have taken 216 rows from the top, a fifth of the excess 86) ...
    EXPECT_TRUE(RedIn(out, 94, 20));
    EXPECT_FALSE(RedIn(out, 20, 40));
    // ... and the cut came from the bottom (cut from the top, the low bar would be at 467..527).
    EXPECT_FALSE(RedIn(out, 470, 50));
}

TEST_F(FixPhotosTest, AWideningCropTakesTheSameFromBothSides) {
    // Bars down both sides: each loses the same width.
    const VImage wide = test::WithRedBlock(test::WithRedBlock(test::Grey(800, 567), 0, 0, 230, 567),
                                           570, 0, 230, 567);
    // The height is already 567, so nothing is scaled and columns of the copy can be counted
    // straight from the source.
    Folder.Add("wide.jpg", test::MakeJpeg(wide, 95));
    const FixResult result = Fix();
    ASSERT_EQ(result.Count(FixOutcome::Fixed), 1u) << result.Photos[0].Reason;
    const VImage out = Decode(test::ReadFile(result.OutputFolder + "/wide.jpg"));
    // Tested with ASSERT because the strips taken below reach to column 390 and would fall outside
    // a narrower picture.
    ASSERT_EQ(out.width(), 390);
    // 800 -> 390 keeps x 205..595; the bars end at 230 and start at 570: 25 pixels each.
    const VImage left = out.extract_area(0, 0, 20, 567), right = out.extract_area(370, 0, 20, 567);
    // Each strip is 20 columns wide and has 25 red ones to sit in. A cut moved more than a few
    // columns to one side would bring grey into one of the strips and lower its mean.
    EXPECT_GT(left[0].avg(), 200);
    EXPECT_GT(right[0].avg(), 200);
    // Columns 100 to 290 are grey in the source, which rules out a copy that is red all over.
    EXPECT_LT(out.extract_area(100, 0, 190, 567)[0].avg(), 140);
}

// The outcome is Fixed, not Copied, since the name changed, yet the bytes must be the same. A
// Quality of 0 goes with a photo that was not encoded again.
TEST_F(FixPhotosTest, AGoodJpegUnderAWrongNameIsOnlyRenamed) {
    const std::string jpeg = qolt::test::MakeJpeg({.Width = 390, .Height = 567});
    Folder.Add("good.jpe", jpeg);
    const FixResult result = Fix();
    ASSERT_EQ(result.Count(FixOutcome::Fixed), 1u) << result.Photos[0].Reason;
    EXPECT_EQ(result.Photos[0].OutputName, "good.jpg");
    EXPECT_EQ(result.Photos[0].Quality, 0);
    EXPECT_EQ(test::ReadFile(result.OutputFolder + "/good.jpg"), jpeg);
}

// Two clashes, one plain and one that differs only in case: B.png would become B.jpg, which is the
// same name as b.jpg on a file system that ignores case. In both the photo that already has the
// name keeps it, and the one to be renamed is refused.
TEST_F(FixPhotosTest, ANameThatWouldClashWithAnotherIsNotFixedAndNothingIsOverwritten) {
    const std::string kept = qolt::test::MakeJpeg({.Width = 390, .Height = 567});
    Folder.Add("a.jpg", kept);
    Folder.Add("a.png", test::MakePng(test::GreyWithRedBar(390, 567, 0, 10)));
    Folder.Add("B.png", test::MakePng(test::GreyWithRedBar(390, 567, 0, 10)));
    Folder.Add("b.jpg", kept);
    const FixResult result = Fix();
    EXPECT_EQ(result.Count(FixOutcome::Copied), 2u);
    EXPECT_EQ(result.Count(FixOutcome::NotFixed), 2u);
    EXPECT_EQ(Find(result, "a.png")->Reason, "改名为a.jpg后会与另一个文件同名");
    EXPECT_EQ(Find(result, "B.png")->Reason, "改名为B.jpg后会与另一个文件同名");
    EXPECT_EQ(test::ReadFile(result.OutputFolder + "/a.jpg"), kept);
    // Just a.jpg and b.jpg; no copy under some other name was made up for the refused ones.
    EXPECT_EQ(test::FilesIn(result.OutputFolder).size(), 2u);
}

// The list has a JPEG extension but holds text, so treating it as a photo would refuse it. It is
// told apart by its name, copied as it is and kept out of Photos.
TEST_F(FixPhotosTest, TheIdListIsCarriedOverUnchangedAndStillSkippedByTheCheck) {
    Folder.Add("wide.jpg", qolt::test::MakeJpeg({.Width = 480, .Height = 640}));
    Folder.Add("考生证件编号.JPG", "an index the capture software keeps");
    const FixResult result = Fix();
    ASSERT_EQ(result.Photos.size(), 1u);
    EXPECT_EQ(result.CarriedOver, std::vector<std::string>{"考生证件编号.JPG"});
    EXPECT_EQ(test::ReadFile(result.OutputFolder + "/考生证件编号.JPG"),
              "an index the capture software keeps");
    const CheckSession check = test::CheckFolder(result.OutputFolder);
    EXPECT_EQ(check.FailCount + check.WarnCount, 0);
    // Only wide.jpg is counted; the list adds neither a pass nor a failure.
    EXPECT_EQ(check.PassCount, 1);
}

// The check refuses a skipped name that is a link of either kind; a copy of it in
// the new folder would be a plain file the check accepts, so none is made.
TEST_F(FixPhotosTest, AnIdListThatIsALinkIsLeftOut) {
    // The target lies outside the folder being fixed. It sits in the fixture's parent folder,
    // while each case below links to it from a folder of its own.
    const std::string outside = Folder.Parent() + "/secret.txt";
    test::WriteFile(outside, "another user's file");
    struct Case {
        std::string Name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*Make)(const std::string& target, const std::string& at);
    };
    const std::vector<Case> cases = {
        {"hard link", [](const std::string& target,
                         const std::string& at) { std::filesystem::create_hard_link(target, at); }},
        {"symbolic link",
         [](const std::string& target, const std::string& at) {
             std::filesystem::create_symlink(target, at);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new folder for each case, as both kinds of link take the same name.
        test::PhotoFolder folder;
        folder.Add("wide.jpg", qolt::test::MakeJpeg({.Width = 480, .Height = 640}));
        c.Make(outside, folder.Path() + "/考生证件编号.JPG");
        FixRequest request;
        request.Folder = folder.Path();
        const FixResult result = FixPhotos(request);
        EXPECT_EQ(result.CarriedOver, std::vector<std::string>{});
        EXPECT_EQ(result.LeftOut, std::vector<std::string>{"考生证件编号.JPG"});
        // The photo beside the link is still fixed, so an output folder exists and the absence of
        // the list in it means something.
        EXPECT_FALSE(std::filesystem::exists(result.OutputFolder + "/考生证件编号.JPG"));
    }
}

// Three folders come into play: the one made here by hand, then one for each run. The file planted
// in the first must survive, and both runs must give the same bytes, so the number in the folder's
// name has no bearing on the copies.
TEST_F(FixPhotosTest, AnExistingFixFolderIsNeverReusedTheNextNumberIsTaken) {
    Folder.Add("wide.jpg", qolt::test::MakeJpeg({.Width = 480, .Height = 640}));
    std::filesystem::create_directory(Folder.Path() + "_修正");
    test::WriteFile(Folder.Path() + "_修正/wide.jpg", "earlier work");
    const FixResult first = Fix();
    EXPECT_EQ(first.OutputFolder, Folder.Path() + "_修正2");
    const FixResult second = Fix();
    EXPECT_EQ(second.OutputFolder, Folder.Path() + "_修正3");
    EXPECT_EQ(test::ReadFile(Folder.Path() + "_修正/wide.jpg"), "earlier work");
    EXPECT_EQ(test::ReadFile(first.OutputFolder + "/wide.jpg"),
              test::ReadFile(second.OutputFolder + "/wide.jpg"));
}

// A cut photo is not fixable and nothing of it is copied; a whole one beside it is.
TEST_F(FixPhotosTest, ACutPhotoIsNotFixableAndNothingOfItIsCopied) {
    const std::vector<test::CutPhoto> photos = test::CutPhotos();
    // The table mixes cut photos with whole ones, and Passes tells which is which. The whole ones
    // show that the refusal is not simply given to everything.
    for (const test::CutPhoto& c : photos) Folder.Add(c.Name, c.Bytes);
    const FixResult result = Fix();
    ASSERT_FALSE(result.OutputFolder.empty()) << result.Error;
    for (const test::CutPhoto& c : photos) {
        SCOPED_TRACE(c.Name);
        const FixedPhoto* photo = Find(result, c.Name);
        ASSERT_NE(photo, nullptr);
        // Looked up under the original name, which is right here because a copied photo keeps its
        // name.
        const bool written = std::filesystem::exists(result.OutputFolder + "/" + c.Name);
        if (c.Passes) {
            EXPECT_EQ(photo->Outcome, FixOutcome::Copied);
            EXPECT_TRUE(written);
        } else {
            EXPECT_EQ(photo->Outcome, FixOutcome::NotFixed);
            EXPECT_EQ(photo->Reason, "文件不完整（照片数据被截断）");
            EXPECT_FALSE(written);
        }
    }
}

TEST_F(FixPhotosTest, NothingIsLeftWhenNoPhotoCanBeFixed) {
    Folder.Add("a.jpg", "not a photo");
    Folder.Add("b.txt", "notes");
    const FixResult result = Fix();
    EXPECT_EQ(result.Error, "");
    EXPECT_EQ(result.Count(FixOutcome::NotFixed), 2u);
    EXPECT_EQ(result.OutputFolder, "");
    EXPECT_FALSE(std::filesystem::exists(Folder.Path() + "_修正"));
}

TEST_F(FixPhotosTest, PhotosThatCannotBeCorrectedFaithfullyAreListedWithTheirReasons) {
    const std::pair<std::string, std::string> unfixable[] = {
        {"unknown-colours.jpg",
         test::MakeJpegWithProfile(test::Grey(480, 640), test::MakeRgbProfileWithoutInput())},
        {"twelve-bit.jpg", test::Make12BitJpeg()},
        {"lossless.jpg", test::MakeLosslessJpeg()},
    };
    for (const auto& [name, bytes] : unfixable) Folder.Add(name, bytes);
    // One fixable photo keeps the output folder in being, so that the missing copies below are
    // missing from a folder that exists.
    Folder.Add("wide.jpg", qolt::test::MakeJpeg({.Width = 480, .Height = 640}));
    const FixResult result = Fix();
    ASSERT_EQ(result.Error, "");
    EXPECT_EQ(Find(result, "wide.jpg")->Outcome, FixOutcome::Fixed);
    EXPECT_EQ(Find(result, "unknown-colours.jpg")->Reason, "无法转换照片的颜色");
    EXPECT_EQ(Find(result, "twelve-bit.jpg")->Reason, "不支持这种JPEG编码");
    EXPECT_EQ(Find(result, "lossless.jpg")->Reason, "不支持这种JPEG编码");
    for (const auto& [name, bytes] : unfixable) {
        EXPECT_EQ(Find(result, name)->Outcome, FixOutcome::NotFixed) << name;
        EXPECT_FALSE(std::filesystem::exists(result.OutputFolder + "/" + name)) << name;
    }
}

// The system's library, but rendering one photo raises an error no library
// reports: a fault of our own (a bug) or memory running out.
class FaultyLibrary : public ImageLibrary {
  public:
    // Takes the full bytes of the photo to fail on, and a function that is expected to throw. Were
    // it to return, the photo would be rendered as usual.
    FaultyLibrary(std::string poisoned, std::function<void()> raise)
        : Poisoned(std::move(poisoned)), Raise(std::move(raise)) {}

    std::optional<std::string> KindOf(std::string_view bytes) const override {
        return Real.KindOf(bytes);
    }
    PhotoHeader ReadHeader(std::string_view bytes) const override { return Real.ReadHeader(bytes); }
    PhotoPixels Render(std::string_view bytes, const PhotoHeader& header, const PixelRect& keep,
                       uint32_t width, uint32_t height) const override {
        // Photos are told apart by their whole content because no file name reaches this call. Two
        // files with the same bytes would both fail.
        if (bytes == Poisoned) Raise();
        return Real.Render(bytes, header, keep, width, height);
    }
    PhotoPixels Thumbnail(std::string_view bytes, const PhotoHeader& header,
                          uint32_t box) const override {
        return Real.Thumbnail(bytes, header, box);
    }
    std::string EncodeJpeg(const PhotoPixels& pixels, int quality) const override {
        return Real.EncodeJpeg(pixels, quality);
    }

  private:
    // Every other call goes on to the real library, so the rest of the run behaves as it would
    // without this class.
    const ImageLibrary& Real = PhotoImageLibrary();
    const std::string Poisoned;
    const std::function<void()> Raise;
};

// Two kinds of exception, one from a broken invariant and one from memory running out, must both
// stay within the photo that raised them. The user sees a general reason, while the log gets the
// exception's own message.
TEST_F(FixPhotosTest, AFaultInOnePhotoCostsThatPhotoAloneAndItsReasonIsLogged) {
    const struct {
        std::string Name;
        std::function<void()> Raise;
        std::string Message;
    } cases[] = {
        {"a broken invariant", [] { throw std::logic_error("size differs from the plan"); },
         "size differs from the plan"},
        {"memory running out", [] { throw std::bad_alloc(); }, std::bad_alloc().what()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const test::TempDir logDir;
        // Declared after the directory that holds its file, so it is destroyed before that
        // directory is.
        const test::RunLogCapture log(logDir.Path() / "run.log");
        test::PhotoFolder folder;
        const std::string poisoned = qolt::test::MakeJpeg({.Width = 480, .Height = 640});
        folder.Add("a.jpg", poisoned);
        // Twenty pixels wider than a.jpg, so its bytes differ and the faulty library lets it
        // through.
        folder.Add("b.jpg", qolt::test::MakeJpeg({.Width = 500, .Height = 640}));
        const FaultyLibrary library(poisoned, c.Raise);
        FixRequest request;
        request.Folder = folder.Path();
        request.Library = &library;
        const FixResult result = FixPhotos(request);
        ASSERT_EQ(result.Error, "");
        EXPECT_EQ(Find(result, "a.jpg")->Outcome, FixOutcome::NotFixed);
        EXPECT_EQ(Find(result, "a.jpg")->Reason, "处理时出错");
        EXPECT_EQ(Find(result, "b.jpg")->Outcome, FixOutcome::Fixed);
        EXPECT_FALSE(std::filesystem::exists(result.OutputFolder + "/a.jpg"));
        // The whole log is compared, so a second line, for instance one about b.jpg, would fail
        // the test as well.
        EXPECT_EQ(log.Lines(), test::LogLine("FixPhoto File:[" + result.Folder +
                                             "/a.jpg], Message:[" + c.Message + "]"));
    }
}

// Three ways of having nothing to do. Listed tells the first from the second: a folder that was
// read and held no photos, against one that could not be read.
TEST_F(FixPhotosTest, AFolderWithoutPhotosOrThatIsMissingMakesNoNewFolder) {
    Folder.Add("Thumbs.db", "cache");
    std::filesystem::create_directory(Folder.Path() + "/sub");
    FixResult result = Fix();
    EXPECT_TRUE(result.Listed);
    EXPECT_EQ(result.Error, "文件夹中没有相片");
    EXPECT_EQ(result.LeftOut, (std::vector<std::string>{"Thumbs.db", "sub"}));

    FixRequest missing;
    missing.Folder = Folder.Path() + "/nothing-here";
    result = FixPhotos(missing);
    EXPECT_FALSE(result.Listed);
    EXPECT_EQ(result.Error, "文件夹不存在或无法读取");

    FixRequest root;
    root.Folder = "/";
    EXPECT_EQ(FixPhotos(root).Error, "不能修正根目录中的相片");

    // The parent may hold nothing but the source folder itself; an output folder left behind would
    // be a second entry.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Folder.Parent())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

// Another local user must not read a corrected copy they could not read as the original.
TEST_F(FixPhotosTest, TheCopiesAreAsPrivateAsTheirOriginals) {
    struct Case {
        std::string Name;
        mode_t Umask, FolderMode, FileMode;
        mode_t ExpectFolder, ExpectFile;
    };
    // A file in the new folder keeps the bits that its original has, that 0640 allows and that the
    // umask does not take: 0666 under umask 027 gives 0640, and 0640 under 077 gives 0600. The
    // folder takes its original's mode whatever the umask, so 0750 stays 0750 under 077.
    const std::vector<Case> cases = {
        {"private originals, open umask", 022, 0700, 0600, 0700, 0600},
        {"group may read", 022, 0750, 0640, 0750, 0640},
        {"open originals are narrowed to 0640", 022, 0755, 0644, 0755, 0640},
        {"the umask narrows the files further", 027, 0755, 0666, 0755, 0640},
        {"a strict umask does not widen or narrow the folder", 077, 0750, 0640, 0750, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::PhotoFolder folder;
        folder.Add("wide.jpg", qolt::test::MakeJpeg({.Width = 480, .Height = 640}));
        folder.Add("good.jpg", qolt::test::MakeJpeg({.Width = 390, .Height = 567}));
        folder.Add("考生证件编号.JPG", "list");
        for (const auto& [name, bytes] : folder.Contents())
            ASSERT_EQ(chmod((folder.Path() + "/" + name).c_str(), c.FileMode), 0);
        ASSERT_EQ(chmod(folder.Path().c_str(), c.FolderMode), 0);
        // The umask belongs to the whole process, so it is changed just around the call and put
        // back before any assertion can leave the test.
        const mode_t before = umask(c.Umask);
        FixRequest request;
        request.Folder = folder.Path();
        const FixResult result = FixPhotos(request);
        umask(before);
        chmod(folder.Path().c_str(), 0700);
        ASSERT_FALSE(result.OutputFolder.empty());

        struct stat made {};
        ASSERT_EQ(stat(result.OutputFolder.c_str(), &made), 0);
        // The mask drops the file type, which st_mode holds along with the permission bits.
        EXPECT_EQ(made.st_mode & 07777, c.ExpectFolder);
        std::set<std::string> seen;
        for (const auto& [name, bytes] : test::FilesIn(result.OutputFolder)) {
            ASSERT_EQ(stat((result.OutputFolder + "/" + name).c_str(), &made), 0);
            EXPECT_EQ(made.st_mode & 07777, c.ExpectFile) << name;
            seen.insert(name);
        }
        // Makes sure that the loop above has looked at a fixed, a copied and a carried-over file,
        // since each of the three could be created in a different way.
        EXPECT_EQ(seen, (std::set<std::string>{"wide.jpg", "good.jpg", "考生证件编号.JPG"}));
    }
}

}  // namespace
}  // namespace qolt
