// The folder scan's cases that need POSIX: symbolic links, FIFOs, inode
// numbers from stat, and the kernel's own count of opens (inotify).
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "JpegFixtures.h"
#include "TempDir.h"
#include "check/PhotoChecks.h"
#include "check/ScanFolder.h"
#include "run-model/MemoryReportView.h"
#include "run-model/ReportBlocks.h"
#include "run-model/WriteReport.h"

namespace qolt {
namespace {

using test::MakeJpeg;
using test::TempDir;
using test::WriteFile;

// The folder and the link to it both have photo names, so an extension check alone would count
// them. inner.png would be a second failure if the scan went into sub.jpg, so a FailCount of 1
// also shows that it stayed out.
TEST(ScanFolder, HiddenFilesAreCandidatesAndSubfoldersAreNotEntered) {
    TempDir dir;
    WriteFile(dir.Path() / ".hidden.txt", "x");
    WriteFile(dir.Path() / ".ok.jpg", MakeJpeg({390, 567}));
    std::filesystem::create_directory(dir.Path() / "sub.jpg");
    WriteFile(dir.Path() / "sub.jpg" / "inner.png", "x");
    std::filesystem::create_directory_symlink(dir.Path() / "sub.jpg",
                                              dir.Path() / "link-to-dir.jpg");

    CheckSession s;
    // dir.Str() ends in a separator. Dropping it checks that the scan also takes a folder path
    // without one.
    ScanFolder(s, dir.Str().substr(0, dir.Str().size() - 1));
    EXPECT_EQ(s.FailCount, 1);
    EXPECT_EQ(s.PassCount, 1);
    EXPECT_EQ(BlockText(s, CheckVerdict::Failed),
              "检查不通过：\r\n1) .hidden.txt   文件必须为JPG、JPEG类型");
}

TEST(ScanFolder, LinksAreFollowedAndDanglingOnesFail) {
    TempDir dir;
    // The real photo lies outside the scanned folder under a .bin name, so the single pass can
    // come only through ok.jpg: the link's name decides the extension, the target gives the
    // content.
    WriteFile(dir.Path() / "real.bin", MakeJpeg({390, 567}));
    std::filesystem::create_directory(dir.Path() / "photos");
    std::filesystem::create_symlink(dir.Path() / "real.bin", dir.Path() / "photos" / "ok.jpg");
    std::filesystem::create_symlink(dir.Path() / "gone", dir.Path() / "photos" / "dangling.jpg");
    // The target is relative and names the link itself, so resolving it ends in an error, not at a
    // file. It counts as a failure like the dangling link, which makes two.
    std::filesystem::create_symlink("loop.jpg", dir.Path() / "photos" / "loop.jpg");

    CheckSession s;
    ScanFolder(s, dir.Str() + "photos");
    EXPECT_EQ(s.PassCount, 1);
    EXPECT_EQ(s.FailCount, 2);
}

namespace fs = std::filesystem;

// Filled by MakeMixedFolder as it creates the files. The counts cover the classified entries. A
// name in neither list, such as a subfolder or a link that passes, must not show up as opened in
// the folder either.
struct Tally {
    int Fail = 0, Warn = 0, Pass = 0;
    uint64_t BytesToRead = 0;  // of the photos the scan opens
    std::vector<std::string> Opened, NeverOpened;
};

// A folder with an entry of every kind the scan meets, kinds interleaved so
// that failures, warnings and passes alternate, and the verdicts expected.
Tally MakeMixedFolder(const fs::path& dir, int rounds) {
    // Each round adds 3 passes, 1 warning and 10 failures, and each of the first two rounds adds
    // one more failure for the index link. So 24 rounds give 72 passes, 24 warnings and 242
    // failures.
    const std::string good = MakeJpeg({390, 567});
    const std::string wide = MakeJpeg({480, 640});
    const std::string cut = test::TruncateAfterFirstScanHeader(MakeJpeg({390, 558}));
    // A sibling of the scanned folder: its file is reached through links but is not listed itself.
    fs::create_directories(dir / ".." / "outside");
    WriteFile(dir / ".." / "outside" / "elsewhere.bin", good);
    Tally t;
    // For files that are opened and read to reach a verdict. The counter points into t, so one
    // call keeps the verdict count, the byte total and the name list in step.
    auto photo = [&](const std::string& name, const std::string& bytes, int* counter) {
        WriteFile(dir / name, bytes);
        ++*counter;
        t.BytesToRead += bytes.size();
        t.Opened.push_back(name);
    };
    // For entries that fail on their name or type alone. It only records the expectation; the
    // caller creates the entry, and no bytes are added.
    auto unread = [&](const std::string& name) {
        ++t.Fail;
        t.NeverOpened.push_back(name);
    };
    for (int r = 0; r < rounds; ++r) {
        const std::string n = std::to_string(r);
        photo(n + "-pass.jpg", good, &t.Pass);
        photo(n + "-wide.JPEG", wide, &t.Warn);
        photo(n + "-cut.Jpg", cut, &t.Fail);
        // 1048576 bytes is the largest size that still passes. The -big file below starts one byte
        // above it, at 1048577 in round 0 and 1052673 in round 1.
        photo(n + "-exactly-1024k.jpg", test::PadToSize(good, 1048576), &t.Pass);
        photo(n + "-empty.jpg", "", &t.Fail);
        photo(n + "-png.jpg", test::MakePng(), &t.Fail);
        photo(n + "-tables.jpg", test::MakeTablesOnlyJpeg(), &t.Fail);
        photo(n + "-text.jpg", "not a picture", &t.Fail);
        // Sparse: a real header, then a size beyond the limit.
        WriteFile(dir / (n + "-big.jpg"), good);
        fs::resize_file(dir / (n + "-big.jpg"), 1048577 + static_cast<uint64_t>(r) * 4096);
        ++t.Fail;
        // The whole length counts towards the byte total although the file fails for its size.
        t.BytesToRead += 1048577 + static_cast<uint64_t>(r) * 4096;
        t.Opened.push_back(n + "-big.jpg");

        // Valid JPEG bytes under a .png name: the extension alone must fail it, without an open.
        WriteFile(dir / (n + "-photo.png"), good);
        unread(n + "-photo.png");
        WriteFile(dir / ("." + n + "-hidden.txt"), "x");
        unread("." + n + "-hidden.txt");
        // Counted in the bytes but not in Opened: the open happens on the target in the other
        // folder, so a watch on this one reports no event under the link's name.
        fs::create_symlink("../outside/elsewhere.bin", dir / (n + "-link.jpg"));
        ++t.Pass;
        t.BytesToRead += good.size();
        fs::create_symlink("missing", dir / (n + "-dangling.jpg"));
        unread(n + "-dangling.jpg");
        // Opening a FIFO for reading blocks until a writer comes, and none does here, so a scan
        // that tried it could hang.
        EXPECT_EQ(mkfifo((dir / (n + "-fifo.jpg")).c_str(), 0600), 0);
        unread(n + "-fifo.jpg");
        // Neither this folder nor the link to a folder below touches a counter, despite the photo
        // extension. If the scan entered the folder, inner.jpg would upset the expected totals.
        fs::create_directory(dir / (n + "-folder.jpg"));
        WriteFile(dir / (n + "-folder.jpg") / "inner.jpg", "x");
        fs::create_directory_symlink("../outside", dir / (n + "-folder-link.jpg"));
        // Skipped names in a case of their own per round: the plain file is
        // not classified but read once for its checksum, one that is a link
        // or no regular file fails unread.
        std::string thumbs = "thumbs.db";
        // Bit i of r capitalises letter i: round 5 (binary 101) gives ThUmbs.db. The names stay
        // distinct for up to 64 rounds; round 64 would reach only the dot and repeat round 0's
        // name.
        for (size_t i = 0; i < thumbs.size(); ++i) {
            if ((r >> i) & 1) thumbs[i] = static_cast<char>(std::toupper(thumbs[i]));
        }
        WriteFile(dir / thumbs, "cache");
        t.Opened.push_back(thumbs);
        const std::string index = r % 2 ? "考生证件编号.jpg" : "考生证件编号.JPG";
        // There are just two spellings, one for even and one for odd rounds, and create_symlink
        // throws if the name exists, so later rounds must not make the link again.
        if (r < 2) {
            fs::create_symlink("../outside/elsewhere.bin", dir / index);
            unread(index);
        }
    }
    return t;
}

// One scan together with the report written from it, so that two runs can be compared as a whole.
struct Scanned {
    CheckSession Session;
    ScanResult Result;
    MemoryReportView View;
};

std::unique_ptr<Scanned> Scan(const std::string& folder, unsigned workers) {
    auto out = std::make_unique<Scanned>();
    ScanOptions options;
    options.Workers = workers;
    out->Result = ScanFolder(out->Session, folder, options);
    // The pack outcome is the default one in each run, so a difference between two reports can
    // come only from the scan.
    WriteReport(out->Session, PackOutcome{}, out->View);
    return out;
}

void ExpectSameReport(const Scanned& a, const Scanned& b) {
    EXPECT_EQ(a.Session.FailCount, b.Session.FailCount);
    EXPECT_EQ(a.Session.WarnCount, b.Session.WarnCount);
    EXPECT_EQ(a.Session.PassCount, b.Session.PassCount);
    const std::string text = a.View.Text();
    // This has to stop the helper on a mismatch: the loop below uses positions in a's text to
    // index b's view as well. ASSERT returns from this function only; the calling test goes on.
    ASSERT_EQ(text, b.View.Text());
    // Differences are summed first, so a shifted colour gives one failure and not one per byte.
    size_t differentColours = 0;
    for (size_t i = 0; i < text.size(); ++i)
        differentColours += a.View.ColourAt(i) != b.View.ColourAt(i);
    EXPECT_EQ(differentColours, 0u);
    EXPECT_EQ(a.View.SelectionStart(), b.View.SelectionStart());
    EXPECT_EQ(a.View.SelectionLength(), b.View.SelectionLength());
}

TEST(ScanFolderWorkers, EveryPoolSizeGivesTheOneThreadReportByteForByte) {
    TempDir dir;
    const fs::path folder = dir.Path() / "photos";
    fs::create_directory(folder);
    const Tally expected = MakeMixedFolder(folder, 24);

    const auto single = Scan(folder.string(), 1);
    // The one-thread run is checked against the tally first, since it is the reference for the
    // pools below.
    EXPECT_EQ(single->Session.FailCount, expected.Fail);
    EXPECT_EQ(single->Session.WarnCount, expected.Warn);
    EXPECT_EQ(single->Session.PassCount, expected.Pass);
    EXPECT_EQ(single->Result.Workers, 1u);
    // Makes sure the report is long enough to be a real comparison, with numbering that gets to
    // two digits; the 242 failures go well past 99.
    ASSERT_GT(single->View.Text().size(), 10000u);
    EXPECT_NE(single->View.Text().find("99) "), std::string::npos);

    for (unsigned workers : {2u, 16u}) {
        // Thread timing differs from run to run, so each pool size gets several chances to put
        // entries out of order.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(testing::Message() << workers << " workers, round " << round);
            const auto parallel = Scan(folder.string(), workers);
            EXPECT_EQ(parallel->Result.Workers, workers);
            ExpectSameReport(*single, *parallel);
            EXPECT_TRUE(SameFolderContents(single->Result.Snapshot, parallel->Result.Snapshot));
        }
    }
    // The overload without options must give the same failure and warning blocks with its default
    // settings.
    CheckSession viaOldForm;
    ScanFolder(viaOldForm, folder.string());
    EXPECT_EQ(BlockText(viaOldForm, CheckVerdict::Failed),
              BlockText(single->Session, CheckVerdict::Failed));
    EXPECT_EQ(BlockText(viaOldForm, CheckVerdict::Warned),
              BlockText(single->Session, CheckVerdict::Warned));
}

// Counts the opens of each name in folder while fn runs.
std::map<std::string, int> OpensPerName(const fs::path& folder, const std::function<void()>& fn) {
    // Non-blocking, so that the read loop ends with an error once the queue is empty. A blocking
    // read would wait there for good.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    // The watch covers the folder and its direct entries, not what lies deeper or behind a link.
    EXPECT_GE(inotify_add_watch(watch, folder.c_str(), IN_OPEN), 0);
    // The kernel queues the events while fn runs and they are read afterwards, so the queue has to
    // hold them all; the overflow check below fails the test if it did not.
    fn();
    std::map<std::string, int> opens;
    alignas(inotify_event) char events[65536];
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            // Opening the watched folder itself, as listing it does, gives an event without a name
            // (len 0), which is left out.
            if ((event->mask & IN_OPEN) && event->len > 0) ++opens[event->name];
            EXPECT_FALSE(event->mask & IN_Q_OVERFLOW);
            // Records vary in length: len covers the name with its padding, so header plus len
            // leads to the next record.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    close(watch);
    return opens;
}

TEST(ScanFolderWorkers, EachPhotoIsOpenedOnceAndNothingElseAtAll) {
    TempDir dir;
    const fs::path folder = dir.Path() / "photos";
    fs::create_directory(folder);
    const Tally t = MakeMixedFolder(folder, 2);
    for (unsigned workers : {1u, 4u}) {
        CheckSession s;
        ScanOptions options;
        options.Workers = workers;
        // Listed is checked inside the call because a scan that failed to list the folder would
        // also open nothing.
        const auto opens = OpensPerName(
            folder, [&] { EXPECT_TRUE(ScanFolder(s, folder.string(), options).Listed); });
        for (const std::string& name : t.Opened)
            EXPECT_EQ(opens.count(name) ? opens.at(name) : 0, 1) << name;
        for (const std::string& name : t.NeverOpened) EXPECT_EQ(opens.count(name), 0u) << name;
        // Links and folders are looked at, never opened.
        for (const auto& [name, count] : opens) {
            const bool expected =
                std::find(t.Opened.begin(), t.Opened.end(), name) != t.Opened.end();
            EXPECT_TRUE(expected) << name << " opened " << count << " times";
        }
    }
}

TEST(ScanFolderSnapshot, HoldsEveryEntryAsAFreshSnapshotSeesIt) {
    TempDir dir;
    const fs::path folder = dir.Path() / "photos";
    fs::create_directory(folder);
    MakeMixedFolder(folder, 2);
    CheckSession s;
    ScanOptions options;
    options.Workers = 3;
    const ScanResult scan = ScanFolder(s, folder.string(), options);
    ASSERT_TRUE(scan.Listed);
    const auto fresh = SnapshotFolder(scan.Folder);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(SameFolderContents(scan.Snapshot, *fresh));

    // Counted straight from the directory, so an entry that both snapshots left out would still be
    // noticed.
    size_t listed = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        (void)e;
        ++listed;
    }
    EXPECT_EQ(scan.Snapshot.Entries.size(), listed);
    std::map<std::string, FileIdentity> byName;
    // Looking up a missing name in this map yields a default identity, not an error.
    for (const auto& e : scan.Snapshot.Entries) byName[e.Name] = e.Identity;
    EXPECT_TRUE(byName["0-folder.jpg"].IsDirectory && !byName["0-folder.jpg"].IsLink);
    // Both flags are set: IsDirectory tells what the link leads to, IsLink that the entry itself
    // is a link.
    EXPECT_TRUE(byName["0-folder-link.jpg"].IsDirectory && byName["0-folder-link.jpg"].IsLink);
    EXPECT_TRUE(!byName["0-link.jpg"].IsDirectory && byName["0-link.jpg"].IsLink);
    EXPECT_FALSE(byName["0-pass.jpg"].IsDirectory || byName["0-pass.jpg"].IsLink);
    struct stat st;
    ASSERT_EQ(stat((folder / "0-pass.jpg").c_str(), &st), 0);
    EXPECT_EQ(byName["0-pass.jpg"].Inode, st.st_ino);
    EXPECT_EQ(byName["0-pass.jpg"].Size, static_cast<uint64_t>(st.st_size));
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(scan.Snapshot.Folder.Inode, st.st_ino);

    // What a link led to is kept under the link's name; a dangling one leads nowhere.
    std::map<std::string, FileIdentity> targets;
    for (const auto& e : scan.Snapshot.LinkTargets) targets[e.Name] = e.Identity;
    // The folder's ".." is the temporary directory, so this is the file that 0-link.jpg points to.
    ASSERT_EQ(stat((dir.Path() / "outside" / "elsewhere.bin").c_str(), &st), 0);
    EXPECT_EQ(targets["0-link.jpg"].Inode, st.st_ino);
    EXPECT_TRUE(targets.count("0-folder-link.jpg"));
    EXPECT_FALSE(targets.count("0-dangling.jpg"));
}

TEST(ScanFolderProgress, ArrivesInOrderOnTheCallingThreadAfterEveryFile) {
    TempDir dir;
    const fs::path folder = dir.Path() / "photos";
    fs::create_directory(folder);
    const Tally t = MakeMixedFolder(folder, 6);
    for (unsigned workers : {1u, 8u}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        std::vector<RunProgress> reports;
        const auto caller = std::this_thread::get_id();
        // Once false it stays false, so a single report from another thread is enough to fail the
        // check.
        bool onCaller = true;
        ScanOptions options;
        options.Workers = workers;
        options.Control.Progress = [&](const RunProgress& p) {
            reports.push_back(p);
            onCaller = onCaller && std::this_thread::get_id() == caller;
        };
        CheckSession s;
        EXPECT_TRUE(ScanFolder(s, folder.string(), options).Listed);
        // Subfolders and skipped thumbnail caches are not in this total. Six rounds give 62
        // failures, 6 warnings and 18 passes: 86 files and 87 reports, the first one sent before
        // any file is done.
        const uint64_t files = static_cast<uint64_t>(t.Fail + t.Warn + t.Pass);
        ASSERT_EQ(reports.size(), files + 1);
        EXPECT_TRUE(onCaller);
        // The byte total grows as photos are opened, to the bytes read in the
        // end, and is that once every file is sized.
        for (size_t i = 0; i < reports.size(); ++i) {
            const RunProgress& p = reports[i];
            ASSERT_EQ(p.Phase, RunPhase::Checking);
            // Matching the index rules out a lost, repeated or reordered report.
            ASSERT_EQ(p.FilesDone, i);
            ASSERT_EQ(p.FilesTotal, files);
            ASSERT_LE(p.BytesDone, p.BytesTotal);
            ASSERT_LE(p.BytesTotal, t.BytesToRead);
            // A file that is done has been sized, so the unsized ones must fit among those still
            // to do.
            ASSERT_LE(p.FilesUnsized, p.FilesTotal - p.FilesDone);
            if (p.FilesUnsized == 0) {
                ASSERT_EQ(p.BytesTotal, t.BytesToRead);
            }
            if (i > 0) {
                ASSERT_GE(p.BytesDone, reports[i - 1].BytesDone);
                ASSERT_GE(p.BytesTotal, reports[i - 1].BytesTotal);
                ASSERT_LE(p.FilesUnsized, reports[i - 1].FilesUnsized);
            }
        }
        // Every photo listed as a regular file is sized only as it is opened;
        // with threads to spare, some are opened while the folder is sorted.
        const auto openedAtOnce = static_cast<uint64_t>(
            std::count_if(t.Opened.begin(), t.Opened.end(), [&](const std::string& name) {
                // The extension test drops the thumbnail caches, which are in Opened too. That
                // leaves nine photos a round, 54 for six rounds.
                return HasPhotoExtension(name) &&
                       fs::is_regular_file(fs::symlink_status(folder / name));
            }));
        // With one thread no photo is opened before the first report, so the number is exact. A
        // pool may already have sized some by then, which makes it an upper bound.
        if (workers == 1) {
            EXPECT_EQ(reports.front().FilesUnsized, openedAtOnce);
        } else {
            EXPECT_LE(reports.front().FilesUnsized, openedAtOnce);
        }
        EXPECT_EQ(reports.back().BytesDone, t.BytesToRead);
        EXPECT_EQ(reports.back().FilesUnsized, 0u);
    }
}

}  // namespace
}  // namespace qolt
