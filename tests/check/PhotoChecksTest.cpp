// The photo checks' cases that hold on every platform; PhotoChecksPosixTest.cpp
// has those that watch the kernel's opens or use names Windows cannot hold.
#include <gtest/gtest.h>

#include <cstring>

#include "JpegFixtures.h"
#include "TempDir.h"
#include "check/PhotoChecks.h"
#include "platform/Path.h"
#include "run-model/ReportBlocks.h"

namespace qolt {
namespace {

using test::JpegSpec;
using test::MakeJpeg;
using test::TempDir;
using test::WriteFile;

// Each message begins with the three spaces that part it from the file name in an entry. The tests
// compare whole blocks, so these spaces count, as does the one that ends Proportion.
const std::string WrongType = "   文件必须为JPG、JPEG类型";
const std::string Unreadable = "   文件为系统不能识别的类型";
const std::string Proportion = "   文件比例与系统需要求比例(宽*高：390*567)不符 ";

enum class Verdict { Fail, Warn, Pass };

// The session is kept beside the verdict so that a test can also read the report text that came
// with it.
struct Classified {
    Verdict verdict;
    CheckSession session;
};

// Every call starts a new session, so an entry is numbered 1) however many files the directory
// already holds. The counters must add up to one: a photo that both failed and warned would be
// caught here.
Classified ClassifyOne(const TempDir& dir, const std::string& name, const std::string& bytes) {
    WriteFile(dir.File(name), bytes);
    CheckSession s;
    ClassifyPhoto(s, dir.Str() + name);
    EXPECT_EQ(s.FailCount + s.WarnCount + s.PassCount, 1) << name;
    const Verdict v = s.FailCount ? Verdict::Fail : s.WarnCount ? Verdict::Warn : Verdict::Pass;
    return {v, s};
}

TEST(ClassifyPhoto, ExtensionDecidesBeforeTheFileIsOpened) {
    TempDir dir;
    const std::string photo = MakeJpeg({390, 567});
    struct Case {
        std::string name;
        bool accepted;
    };
    // The bytes are the same good photo throughout, so only the name can change the outcome. Case
    // is ignored and the last extension counts: h.tar.JPG is accepted and g.jpg.txt is not. A name
    // that is nothing but .jpg is accepted too.
    const Case cases[] = {
        {"a.JPEG", true}, {"b.jpeg", true},    {"c.Jpg", true},  {"d.jpg", true},
        {"e.jpe", false}, {"f.png", false},    {"noext", false}, {"g.jpg.txt", false},
        {".jpg", true},   {"h.tar.JPG", true},
    };
    for (const auto& c : cases) {
        const auto r = ClassifyOne(dir, c.name, photo);
        if (c.accepted) {
            EXPECT_EQ(r.verdict, Verdict::Pass) << c.name;
        } else {
            EXPECT_EQ(BlockText(r.session, CheckVerdict::Failed),
                      "检查不通过：\r\n1) " + c.name + WrongType);
        }
    }
}

// Every check looks at the one reading and nothing else: the path leads
// nowhere, so any second look at the file would change the verdict.
TEST(ClassifyPhoto, JudgesEveryCheckFromTheOneReading) {
    // The entries expected below hold the bare file name, so this folder part must not appear in
    // the report.
    const std::string folder = std::string("nonexistent-qolt-folder") + PathDelim;
    // Builds the reading of a regular file that was opened; a header of nullopt stands for content
    // that could not be read as a JPEG.
    auto reading = [](uint64_t size, std::optional<JpegSize> header, bool changed = false) {
        PhotoReading r;
        r.Opened = true;
        r.Changed = changed;
        r.Status.Kind = FileKind::Regular;
        r.Status.Size = size;
        r.Header = header;
        return r;
    };
    struct Case {
        const char* name;
        PhotoReading read;
        Verdict verdict;
        std::string message;  // after the name; empty for a pass
    };
    // The cases follow the order of the checks. A header of 0x0 is present but still unreadable,
    // and a changed file fails though its size and header are good. One byte over 1048576 is shown
    // as 1025KB, while exactly 1048576 goes on to the proportion check and only warns. The last
    // case has a faultless reading, yet its extension alone fails it.
    const Case cases[] = {
        {"a.jpg", PhotoReading{}, Verdict::Fail, Unreadable},
        {"b.jpg", reading(5000, std::nullopt), Verdict::Fail, Unreadable},
        {"c.jpg", reading(0, JpegSize{0, 0}), Verdict::Fail, Unreadable},
        {"d.jpg", reading(5000, JpegSize{390, 567}, true), Verdict::Fail, Unreadable},
        {"e.jpg", reading(1048577, JpegSize{390, 567}), Verdict::Fail,
         "   文件大小1025KB,系统接受最大文件为1024KB"},
        {"f.jpg", reading(1048576, JpegSize{480, 640}), Verdict::Warn, Proportion},
        {"g.JPEG", reading(5000, JpegSize{390, 567}), Verdict::Pass, ""},
        {"h.png", reading(5000, JpegSize{390, 567}), Verdict::Fail, WrongType},
    };
    for (const auto& c : cases) {
        CheckSession s;
        ClassifyPhoto(s, folder + c.name, c.read);
        ASSERT_EQ(s.FailCount + s.WarnCount + s.PassCount, 1) << c.name;
        const std::string entry = "\r\n1) " + std::string(c.name) + c.message;
        switch (c.verdict) {
            case Verdict::Fail:
                EXPECT_EQ(BlockText(s, CheckVerdict::Failed), "检查不通过：" + entry) << c.name;
                break;
            case Verdict::Warn:
                EXPECT_EQ(BlockText(s, CheckVerdict::Warned), "检查警告：" + entry) << c.name;
                EXPECT_EQ(s.WarnCount, 1) << c.name;
                break;
            case Verdict::Pass:
                EXPECT_EQ(s.PassCount, 1) << c.name;
                // A pass leaves no text in either block; the counter alone would not show a stray
                // entry.
                EXPECT_TRUE(BlockText(s, CheckVerdict::Failed).empty() &&
                            BlockText(s, CheckVerdict::Warned).empty())
                    << c.name;
                break;
        }
    }
}

TEST(ClassifyPhoto, UnrecognisedContentFails) {
    TempDir dir;
    // All three names have an accepted extension, so these failures come from the content: no
    // bytes, a PNG, and a JPEG stream without a picture.
    for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"x.jpg", ""},
                                      {"png.jpg", test::MakePng()},
                                      {"tables.jpg", test::MakeTablesOnlyJpeg()}}) {
        const auto r = ClassifyOne(dir, name, bytes);
        EXPECT_EQ(r.verdict, Verdict::Fail) << name;
        EXPECT_EQ(BlockText(r.session, CheckVerdict::Failed),
                  "检查不通过：\r\n1) " + name + Unreadable);
    }
    // Its header reads, so it is of the right type; its data stops short of the end.
    const auto cut = ClassifyOne(dir, "cut.jpg", test::TruncateAfterFirstScanHeader(MakeJpeg({})));
    // The verdict is the same as for unreadable content, so only the message tells the two
    // failures apart.
    EXPECT_EQ(cut.verdict, Verdict::Fail);
    EXPECT_EQ(BlockText(cut.session, CheckVerdict::Failed),
              "检查不通过：\r\n1) cut.jpg   文件不完整（照片数据被截断）");
}

// A photo cut short fails with its own entry, numbered and counted as every failure.
TEST(ClassifyPhoto, ACutPhotoFailsAsIncomplete) {
    TempDir dir;
    for (const test::CutPhoto& c : test::CutPhotos()) {
        // The names in the table serve as file names here, so they need an accepted extension for
        // the passing entries to pass.
        const auto r = ClassifyOne(dir, c.Name, c.Bytes);
        EXPECT_EQ(r.verdict, c.Passes ? Verdict::Pass : Verdict::Fail) << c.Name;
        if (!c.Passes) {
            EXPECT_EQ(BlockText(r.session, CheckVerdict::Failed),
                      "检查不通过：\r\n1) " + c.Name + "   文件不完整（照片数据被截断）");
        }
    }
}

TEST(ClassifyPhoto, SizeLimitOnBothSides) {
    TempDir dir;
    const std::string photo = MakeJpeg({390, 567});
    struct Case {
        size_t bytes;
        const char* shownKb;  // null when accepted
    };
    // The limit itself is accepted. Above it the number shown is the whole kilobytes plus one, not
    // a rounding up: 1048577 / 1024 is 1024, shown as 1025, and 2097152 / 1024 is exactly 2048,
    // shown as 2049.
    const Case cases[] = {
        {1048575, nullptr}, {1048576, nullptr}, {1048577, "1025"}, {2097152, "2049"}};
    for (const auto& c : cases) {
        const auto r = ClassifyOne(dir, "big.jpg", test::PadToSize(photo, c.bytes));
        if (!c.shownKb) {
            EXPECT_EQ(r.verdict, Verdict::Pass) << c.bytes;
            continue;
        }
        EXPECT_EQ(BlockText(r.session, CheckVerdict::Failed),
                  std::string("检查不通过：\r\n1) big.jpg   文件大小") + c.shownKb +
                      "KB,系统接受最大文件为1024KB")
            << c.bytes;
    }
}

TEST(ClassifyPhoto, TypeFailureHidesTheSize) {
    TempDir dir;
    // This file is over the size limit and is no JPEG either, yet the wrong extension must be its
    // single failure.
    const auto r = ClassifyOne(dir, "huge.png", std::string(2097152, 'x'));
    EXPECT_EQ(r.session.FailCount, 1);
    EXPECT_EQ(BlockText(r.session, CheckVerdict::Failed),
              "检查不通过：\r\n1) huge.png" + WrongType);
}

TEST(ClassifyPhoto, ProportionBandAtWidth390AndBeyond) {
    TempDir dir;
    struct Case {
        int width, height;
        Verdict verdict;
    };
    // At width 390 the heights 558 to 577 pass, which is 9 below 567 and 10 above it. Other widths
    // are judged by the height scaled to 390: 1134 * 390 / 780 is 567 and passes, 640 * 390 / 480
    // is 520 and warns.
    const Case cases[] = {
        {390, 557, Verdict::Warn}, {390, 558, Verdict::Pass}, {390, 577, Verdict::Pass},
        {390, 578, Verdict::Warn}, {390, 567, Verdict::Pass}, {780, 1134, Verdict::Pass},
        {480, 640, Verdict::Warn},
    };
    for (const auto& c : cases) {
        const auto r = ClassifyOne(dir, "p.jpg", MakeJpeg({c.width, c.height}));
        EXPECT_EQ(r.verdict, c.verdict) << c.width << "x" << c.height;
        if (c.verdict == Verdict::Warn) {
            EXPECT_EQ(BlockText(r.session, CheckVerdict::Warned),
                      "检查警告：\r\n1) p.jpg" + Proportion);
            EXPECT_TRUE(BlockText(r.session, CheckVerdict::Failed).empty());
        }
    }
}

TEST(ClassifyPhoto, FailuresShareOneNumberingAndWarningsHaveTheirOwn) {
    TempDir dir;
    WriteFile(dir.File("a.png"), "x");
    WriteFile(dir.File("b.jpg"), test::PadToSize(MakeJpeg({390, 567}), 2097152));
    WriteFile(dir.File("c.jpg"), MakeJpeg({480, 640}));
    WriteFile(dir.File("d.jpg"), MakeJpeg({390, 567}));
    WriteFile(dir.File("e.jpg"), MakeJpeg({640, 480}));
    // An empty file under a name with a space and Chinese characters: the name must come through
    // to the report unchanged.
    WriteFile(dir.File("考生 张三.jpg"), "");

    CheckSession s;
    // One session takes all six in this order, and the order sets the numbers. The warnings and
    // the pass between b.jpg and the last file use up no failure number, so that file is 3) and
    // e.jpg is 2) among the warnings.
    for (const char* name : {"a.png", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "考生 张三.jpg"})
        ClassifyPhoto(s, dir.Str() + name);

    EXPECT_EQ(s.FailCount, 3);
    EXPECT_EQ(s.WarnCount, 2);
    EXPECT_EQ(s.PassCount, 1);
    EXPECT_EQ(BlockText(s, CheckVerdict::Failed),
              "检查不通过：\r\n1) a.png" + WrongType +
                  "\r\n2) b.jpg   文件大小2049KB,系统接受最大文件为1024KB" +
                  "\r\n3) 考生 张三.jpg" + Unreadable);
    EXPECT_EQ(BlockText(s, CheckVerdict::Warned),
              "检查警告：\r\n1) c.jpg" + Proportion + "\r\n2) e.jpg" + Proportion);
}

}  // namespace
}  // namespace qolt
