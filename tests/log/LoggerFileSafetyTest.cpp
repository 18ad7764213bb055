// The log file is opened the way a private file must be: never through a link
// in its last component, never anything but a regular file of this user's, and
// created readable by its owner only, since its lines name the photo folders.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "FixedEnvironment.h"
#include "TempDir.h"
#include "log/qoltLogger.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// Keeps the permission bits and the set-id and sticky bits, and drops the file type. The structure
// starts zeroed, so a failed stat gives 0, which does not match the expected 0600.
mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Sets the umask for a scope and restores the previous one, which umask returns. The mask belongs
// to the whole process, so other threads would see it too.
class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask) : Saved(umask(mask)) {}
    ~ScopedUmask() { umask(Saved); }

  private:
    mode_t Saved;
};

// Dir is declared first, so LogPath can be used in the constructor body and the folder outlives
// the logger.
class LogFileSafety : public testing::Test {
  protected:
    LogFileSafety() {
        Logger.SetEnvironment(Env.Get());
        Logger.Config().LogFileName = LogPath().string();
    }
    fs::path LogPath() const { return Dir.Path() / "qolt.log"; }

    test::TempDir Dir;
    test::FixedEnvironment Env;
    TqoltLogger Logger;
};

TEST_F(LogFileSafety, ANewLogIsReadableByItsOwnerOnly) {
    // A file requested with 0666 would come out as 0666, 0644 and 0600 under these masks.
    // Expecting 0600 each time shows that the mode does not depend on the caller's umask.
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
        SCOPED_TRACE(mask);
        ScopedUmask scoped(mask);
        // Without this, later rounds would open the existing file and not test creation. In the
        // first round there is nothing to remove, which is no error.
        fs::remove(LogPath());
        ASSERT_TRUE(Logger.Open());
        EXPECT_EQ(ModeOf(LogPath()), 0600u);
        Logger.Close();
        Logger.SetEnvironment(Env.Get());
        Logger.Config().LogFileName = LogPath().string();
    }
}

TEST_F(LogFileSafety, AnOpenLogOfOursIsNarrowedAndKept) {
    WriteFile(LogPath(), "earlier lines\r\n");
    // Starts as 0644, the mode of a log readable by everyone. Open must take the extra rights away
    // and still keep the earlier lines at the front.
    fs::permissions(LogPath(), fs::perms::owner_read | fs::perms::owner_write |
                                   fs::perms::group_read | fs::perms::others_read);
    ASSERT_TRUE(Logger.Open());
    EXPECT_EQ(ModeOf(LogPath()), 0600u);
    EXPECT_EQ(ReadFile(LogPath()).rfind("earlier lines\r\n", 0), 0u);
}

TEST_F(LogFileSafety, ALinkAsTheLastComponentIsRefused) {
    const fs::path victim = Dir.Path() / "victim";
    WriteFile(victim, "VICTIM\n");
    fs::create_symlink(victim, LogPath());
    EXPECT_FALSE(Logger.Open());
    EXPECT_FALSE(Logger.IsOpen());
    EXPECT_EQ(ReadFile(victim), "VICTIM\n");

    // A dangling link would otherwise create its target.
    fs::remove(LogPath());
    // This target does not exist, so its absence afterwards shows that Open did not create it
    // through the link.
    const fs::path planted = Dir.Path() / "planted";
    fs::create_symlink(planted, LogPath());
    EXPECT_FALSE(Logger.Open());
    EXPECT_FALSE(fs::exists(planted));
}

TEST_F(LogFileSafety, LinksHigherUpThePathAreFollowed) {
    fs::create_directory(Dir.Path() / "real");
    // Only the last component may not be a link. Here the link is the folder, so the log must
    // appear in the real folder behind it.
    fs::create_directory_symlink(Dir.Path() / "real", Dir.Path() / "state");
    Logger.Config().LogFileName = (Dir.Path() / "state" / "qolt.log").string();
    EXPECT_TRUE(Logger.Open());
    EXPECT_TRUE(fs::is_regular_file(Dir.Path() / "real" / "qolt.log"));
}

TEST_F(LogFileSafety, OnlyARegularFileIsOpened) {
    ASSERT_EQ(mkfifo(LogPath().c_str(), 0600), 0);
    EXPECT_FALSE(Logger.Open()) << "a FIFO must be refused, and without waiting for a reader";
    fs::remove(LogPath());
    fs::create_directory(LogPath());
    EXPECT_FALSE(Logger.Open());
}

TEST_F(LogFileSafety, AnotherUsersFileIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    WriteFile(LogPath(), "theirs\n");
    ASSERT_EQ(chown(LogPath().c_str(), 65534, 65534), 0);
    // With every permission granted, the owner is what is left as a reason to refuse the file.
    fs::permissions(LogPath(), fs::perms::all);
    EXPECT_FALSE(Logger.Open());
    EXPECT_EQ(ReadFile(LogPath()), "theirs\n");
}

// Runs as another user until it ends.
class ScopedEffectiveUser {
  public:
    // Changes only the effective user. The real user stays root, which is what allows the
    // destructor to switch back, and it does so only if the first switch worked.
    explicit ScopedEffectiveUser(uid_t uid) : Ok(seteuid(uid) == 0) {}
    ~ScopedEffectiveUser() {
        if (Ok) {
            EXPECT_EQ(seteuid(0), 0);
        }
    }
    bool Ok;
};

// The attack from a shared folder (mode 1777): another user puts a link of
// theirs under the log's name, which the logger may neither rename nor delete.
TEST_F(LogFileSafety, RotationNeverTruncatesOrWritesThroughALink) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
    const uid_t nobody = 65534;
    // Other users may pass through the temporary folder but not list it, which is enough to reach
    // the shared folder inside.
    fs::permissions(Dir.Path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::path shared = Dir.Path() / "shared";
    fs::create_directory(shared);
    // With the sticky bit, an entry can be renamed or deleted only by its owner, the folder's
    // owner or root. The link made below belongs to root, so the logger acting as nobody cannot
    // move it away.
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const fs::path victim = Dir.Path() / "victim";
    WriteFile(victim, "VICTIM\n");
    // Anyone may write to the victim, so a write through the link would succeed and show up in its
    // contents.
    fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::group_write | fs::perms::others_read |
                                fs::perms::others_write);
    const fs::path log = shared / "qolt.log";
    Logger.Config().LogFileName = log.string();
    Logger.Config().MaxFileSize = 10;  // the next line rotates
    {
        ScopedEffectiveUser asNobody(nobody);
        ASSERT_TRUE(asNobody.Ok);
        ASSERT_TRUE(Logger.Open());
    }
    // Back as root, the log is swapped for a link while the logger still has the old file open.
    fs::remove(log);
    fs::create_symlink(victim, log);
    {
        ScopedEffectiveUser asNobody(nobody);
        ASSERT_TRUE(asNobody.Ok);
        // This line exceeds the limit and forces a rotation, which now finds the link under the
        // log's name.
        Logger.LogWrite(1, "after the swap", {});
    }
    EXPECT_EQ(ReadFile(victim), "VICTIM\n");
    EXPECT_TRUE(fs::is_symlink(log));
    EXPECT_FALSE(Logger.IsOpen()) << "the new file could not be made safely, so none is open";
}

TEST_F(LogFileSafety, RotationCreatesThePrivateFileAfresh) {
    // With an empty umask nothing is masked off, so the 0600 checked below must come from the
    // logger itself.
    ScopedUmask scoped(0);
    Logger.Config().MaxFileSize = 10;
    ASSERT_TRUE(Logger.Open());
    Logger.LogWrite(1, "rotates first", {});
    EXPECT_TRUE(Logger.IsOpen());
    EXPECT_EQ(ModeOf(LogPath()), 0600u);
    // The line that sets off the rotation goes into the new file, not into the one moved aside.
    EXPECT_NE(ReadFile(LogPath()).find("rotates first"), std::string::npos);
}

}  // namespace
}  // namespace qolt
