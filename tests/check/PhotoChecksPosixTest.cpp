// The photo checks' cases that need Linux: the kernel's own count of opens
// (inotify), and a name whose bytes are not UTF-8, which Windows cannot hold.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "JpegFixtures.h"
#include "TempDir.h"
#include "check/PhotoChecks.h"
#include "run-model/ReportBlocks.h"

namespace qolt {
namespace {

using test::MakeJpeg;
using test::TempDir;
using test::WriteFile;

const std::string WrongType = "   文件必须为JPG、JPEG类型";

// Whether the checks opened the file, as the kernel saw it.
bool CheckOpensFile(const std::string& path) {
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    EXPECT_GE(inotify_add_watch(watch, path.c_str(), IN_OPEN), 0);
    CheckSession s;
    CheckTypeReadable(s, path);
    alignas(inotify_event) char events[4096];
    const bool opened = read(watch, events, sizeof events) > 0;
    close(watch);
    return opened;
}

// How often a classification opened the file, as the kernel saw it.
int OpensDuringClassify(const std::string& path) {
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    EXPECT_GE(inotify_add_watch(watch, path.c_str(), IN_OPEN), 0);
    CheckSession s;
    ClassifyPhoto(s, path);
    int opens = 0;
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->mask & IN_OPEN) ++opens;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    close(watch);
    return opens;
}

TEST(ClassifyPhoto, OpensAPhotoOnceForAllThreeChecks) {
    TempDir dir;
    WriteFile(dir.Path() / "warned.jpg", MakeJpeg({480, 640}));
    WriteFile(dir.Path() / "big.jpg", test::PadToSize(MakeJpeg({390, 567}), 2097152));
    WriteFile(dir.Path() / "x.png", MakeJpeg({390, 567}));
    EXPECT_EQ(OpensDuringClassify(dir.Str() + "warned.jpg"), 1);
    EXPECT_EQ(OpensDuringClassify(dir.Str() + "big.jpg"), 1);
    EXPECT_EQ(OpensDuringClassify(dir.Str() + "x.png"), 0);
}

TEST(ClassifyPhoto, WrongExtensionIsNeverOpened) {
    TempDir dir;
    const std::string photo = MakeJpeg({390, 567});
    WriteFile(dir.Path() / "x.png", photo);
    WriteFile(dir.Path() / "x.jpg", photo);
    EXPECT_FALSE(CheckOpensFile(dir.Str() + "x.png"));
    EXPECT_TRUE(CheckOpensFile(dir.Str() + "x.jpg"));
}

TEST(ClassifyPhoto, NameBytesThatAreNotUtf8BecomeReplacementCharacters) {
    TempDir dir;
    WriteFile(dir.Path() / "bad\xFF.png", "x");
    CheckSession s;
    ClassifyPhoto(s, dir.Str() + "bad\xFF.png");
    EXPECT_EQ(BlockText(s, CheckVerdict::Failed), "检查不通过：\r\n1) bad\uFFFD.png" + WrongType);
}

}  // namespace
}  // namespace qolt
