/*
 * Tests how an offer to fix photos is decided: first whether some leading bytes belong to an
 * image, then whether the entries of a report include anything to fix. The first test needs only
 * byte strings. The second writes files whose names and contents disagree and pairs them with
 * hand-made entries.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "run-front/FixableImages.h"

namespace qolt {
namespace {

using namespace std::string_literals;

TEST(StartsLikeFixableImage, KnowsTheImagesTheFixDecodesByTheirFirstBytes) {
    struct Case {
        std::string Head;
        bool Image;
    };
    // The s suffix keeps the zero bytes, which would end a plain C string. The ftyp heads are
    // split in two because f is a hex digit: in one piece, \x18f would be read as a single escape.
    const std::vector<Case> cases = {
        {"\xFF\xD8\xFF\xE0\0\x10JFIF"s, true},
        {"\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, true},
        {"BM\x36\0\0\0"s, true},
        {"GIF89a\x01\0"s, true},
        {"GIF87a"s, true},
        {"II*\0\x08\0\0\0"s, true},
        {"MM\0*\0\0\0\x08"s, true},
        {"RIFF\x24\0\0\0WEBPVP8 "s, true},
        {"\0\0\0\x18"
         "ftypheic\0\0\0\0"s,
         true},
        {"\0\0\0\x18"
         "ftypavif\0\0\0\0"s,
         true},
        // Near misses: a video's box, a WAVE file, a cut JPEG marker, text.
        {"\0\0\0\x18"
         "ftypmp42\0\0\0\0"s,
         false},
        {"RIFF\x24\0\0\0WAVEfmt "s, false},
        {"\xFF\xD8"s, false},
        {"考号 0001\r\n"s, false},
        {""s, false},
    };
    for (const Case& c : cases) EXPECT_EQ(StartsLikeFixableImage(c.Head), c.Image) << c.Head;
}

// The verdict is derived from the reason, so an entry cannot contradict itself.
ReportEntry Listed(const std::string& name, CheckReason reason) {
    ReportEntry listed;
    listed.Entry.Name = name;
    listed.Entry.Reason = reason;
    listed.Entry.Verdict = VerdictOf(reason);
    listed.Number = 1;
    return listed;
}

// All failures here share one reason, so that only the file's contents can tell the cases apart.
ReportEntry Failure(const std::string& name) {
    return Listed(name, CheckReason::WrongType);
}

// After a check of only text files there is nothing to offer a fix for; one
// image among them, whatever its name, or any warning, is enough.
TEST(AnyFixableImage, IsJudgedByWhatTheFailingFilesHold) {
    test::TempDir dir;
    test::WriteFile(dir.File("备注.txt"), "考号 0001");
    test::WriteFile(dir.File("名单.txt"), "张三");
    test::WriteFile(dir.File("坏.jpg"), "no photo in here");
    test::WriteFile(dir.File("照片.txt"), "\xFF\xD8\xFF\xE1 and the rest of a JPEG"s);
    test::WriteFile(dir.File("扫描.bmp"), "BM and the rest of a bitmap"s);
    // A folder named like a photo has no bytes to judge, so it counts as little as a missing file.
    std::filesystem::create_directory(dir.File("子文件夹.jpg"));
    struct Case {
        const char* Name;
        std::vector<ReportEntry> Entries;
        bool Fixable;
    };
    // The warning is enough by itself: its file is never written here, yet the answer is yes.
    const std::vector<Case> cases = {
        {"text files only", {Failure("备注.txt"), Failure("名单.txt")}, false},
        {"a file that only says it is a photo", {Failure("坏.jpg")}, false},
        {"a folder and a file gone since", {Failure("子文件夹.jpg"), Failure("不在了.jpg")}, false},
        {"a JPEG under another name", {Failure("备注.txt"), Failure("照片.txt")}, true},
        {"a bitmap", {Failure("扫描.bmp")}, true},
        {"a warning", {Failure("备注.txt"), Listed("宽.jpg", CheckReason::OffProportion)}, true},
        {"nothing listed", {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnyFixableImage(dir.Str(), c.Entries), c.Fixable) << c.Name;
    // The same entry was fixable above; without its folder there is nothing to read.
    EXPECT_FALSE(AnyFixableImage(dir.Str() + "不在的文件夹", {Failure("照片.txt")}));
}

}  // namespace
}  // namespace qolt
