// What main sets up around the window: Qt's Chinese texts and the run log file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTranslator>
#include <filesystem>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/QtTranslations.h"
#include "log/WindowRunLog.h"
#include "log/qoltLogger.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;

TEST(QtTranslations, QtsOwnTextsBecomeChinese) {
    // The translations come from a system package, so a machine without it skips the test instead
    // of failing.
    if (!QFileInfo::exists(QtChineseTranslationsFile()))
        GTEST_SKIP() << "missing " << QtChineseTranslationsFile().toStdString()
                     << " (Debian package qt6-translations-l10n)";
    struct Text {
        const char* Context;
        const char* English;
        QString Chinese;  // a part of the translation
    };
    const std::vector<Text> texts{
        {"QPlatformTheme", "OK", QStringLiteral("确定")},
        {"QPlatformTheme", "Cancel", QStringLiteral("取消")},
        {"QPlatformTheme", "&Yes", QStringLiteral("是")},
        {"QPlatformTheme", "&No", QStringLiteral("否")},
        {"QFileDialog", "Look in:", QStringLiteral("查找范围")},
        {"QFileDialog", "&Choose", QStringLiteral("选择")},
        {"QWidgetTextControl", "&Copy", QStringLiteral("复制")},
        {"QWidgetTextControl", "Select All", QStringLiteral("全选")},
    };
    // Without a translator, translate hands back the source text. Checking this first proves that
    // the Chinese found afterwards comes from the install call and not from a translator that was
    // already there.
    for (const Text& t : texts)
        EXPECT_EQ(QCoreApplication::translate(t.Context, t.English), QString::fromUtf8(t.English));

    ASSERT_TRUE(InstallQtChineseTranslations(*QCoreApplication::instance()));
    // Looks for a part only, since a translation can carry more than the words, such as a shortcut
    // mark like (&Y) after 是.
    for (const Text& t : texts)
        EXPECT_TRUE(QCoreApplication::translate(t.Context, t.English).contains(t.Chinese))
            << t.Context << " " << t.English << " -> "
            << QCoreApplication::translate(t.Context, t.English).toStdString();
    // The installed translators are children of the application, which lives on after this test.
    // They are removed so that later tests in the same process get the English texts again.
    // findChildren returns a separate list, so deleting while looping over it is fine.
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

TEST(WindowRunLogPath, StateHomeWhenAbsoluteElseTheHomesLocalState) {
    struct Case {
        // Optional, so that a variable with no value and one holding an empty string are separate
        // cases.
        std::optional<std::string> State, Home;
        std::string Path;
    };
    // A trailing slash must not be doubled: /srv/state/ gives the same path as /srv/state. A
    // relative or empty state folder is ignored, and the path is built from the home folder
    // instead.
    for (const Case& c : std::vector<Case>{
             {"/srv/state", "/home/a", "/srv/state/photopack/qolt.log"},
             {"/srv/state/", "/home/a", "/srv/state/photopack/qolt.log"},
             {"relative/state", "/home/a", "/home/a/.local/state/photopack/qolt.log"},
             {"", "/home/a", "/home/a/.local/state/photopack/qolt.log"},
             {std::nullopt, "/home/考官", "/home/考官/.local/state/photopack/qolt.log"},
         }) {
        const test::ScopedEnv state("XDG_STATE_HOME", c.State);
        const test::ScopedEnv home("HOME", c.Home);
        EXPECT_EQ(WindowRunLogPath(), c.Path) << c.Path;
    }
}

// Uses lstat, so a link would show its own mode and not its target's. The mask drops the file type
// but keeps the setuid, setgid and sticky bits: 0100600 becomes 0600, and a stray special bit
// would make a comparison fail.
mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Gives each test a new folder and a logger of its own. The logger is declared last and so
// destroyed first, before the folder it may have a file open in.
class RunLogFileTest : public ::testing::Test {
  protected:
    test::TempDir root;
    TqoltLogger log;
};

TEST_F(RunLogFileTest, MakesAPrivateFolderAndFileAndLogsThere) {
    // Not created here: opening the log has to make both this folder and photopack inside it, each
    // for the owner alone.
    const fs::path state = root.Path() / "state";
    const test::ScopedEnv env("XDG_STATE_HOME", state.string());
    const std::string path = WindowRunLogPath();
    ASSERT_TRUE(OpenWindowRunLog(log, path));
    EXPECT_EQ(ModeOf(state), 0700u);
    EXPECT_EQ(ModeOf(state / "photopack"), 0700u);
    EXPECT_EQ(ModeOf(path), 0600u);
    log.LogWrite(LogLevelErr, "TQoltCompress.Rar Command:[%s]", {"rar a -hp****** x.uif"});
    // Closed before the file is read back, so that the text is complete.
    log.Close();
    const std::string text = test::ReadFile(path);
    EXPECT_NE(text.find("Created-Time"), std::string::npos);
    EXPECT_NE(text.find("[ERR]"), std::string::npos);
    EXPECT_NE(text.find("Command:[rar a -hp****** x.uif]"), std::string::npos);
}

TEST_F(RunLogFileTest, TightensWhatItFindsAndAppends) {
    const fs::path folder = root.Path() / "photopack";
    fs::create_directory(folder);
    // Set explicitly, because the mode given at creation depends on the umask. The folder and file
    // must start out readable by others for the tightening to show.
    fs::permissions(folder, fs::perms(0755));
    test::WriteFile(folder / "qolt.log", "earlier\r\n");
    fs::permissions(folder / "qolt.log", fs::perms(0644));
    ASSERT_TRUE(OpenWindowRunLog(log, (folder / "qolt.log").string()));
    log.Close();
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(ModeOf(folder / "qolt.log"), 0600u);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the file still begins with the old line. A log that was truncated on opening would fail
    // here.
    EXPECT_EQ(test::ReadFile(folder / "qolt.log").rfind("earlier\r\n", 0), 0u);
}

TEST_F(RunLogFileTest, RefusesLinksAndNonsense) {
    const fs::path folder = root.Path() / "photopack";
    fs::create_directory(folder);
    const fs::path target = root.Path() / "elsewhere.txt";
    test::WriteFile(target, "not a log");
    // The log's own name is a link. Following it would append log lines to an unrelated file, so
    // the target's text is compared afterwards.
    fs::create_symlink(target, folder / "qolt.log");
    EXPECT_FALSE(OpenWindowRunLog(log, (folder / "qolt.log").string()));
    EXPECT_EQ(test::ReadFile(target), "not a log");

    fs::create_directory(root.Path() / "real");
    // Here the folder that directly holds the log is the link. The refusal must also come before
    // anything is created behind it.
    fs::create_directory_symlink(root.Path() / "real", root.Path() / "linked");
    EXPECT_FALSE(OpenWindowRunLog(log, (root.Path() / "linked" / "qolt.log").string()));
    EXPECT_FALSE(fs::exists(root.Path() / "real" / "qolt.log"));

    EXPECT_FALSE(OpenWindowRunLog(log, ""));
    EXPECT_FALSE(OpenWindowRunLog(log, "relative/qolt.log"));
    // The same logger went through all the refusals above, and none may leave it open.
    EXPECT_FALSE(log.IsOpen());
}

// XDG_STATE_HOME (or ~/.local/state) as a link that another user planted, or their
// folder: the log would live where they can swap it.
TEST_F(RunLogFileTest, AStateFolderOfAnotherUserIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "making a link owned by another user needs root";
    // Only needs to differ from 0, the user this test runs as.
    constexpr uid_t Other = 65534;
    const fs::path theirs = root.Path() / "theirs";
    fs::create_directory(theirs);
    ASSERT_EQ(chown(theirs.c_str(), Other, Other), 0);
    struct Case {
        std::string Name;
        fs::path State;
        // Tells who owns the link itself; the folder behind it belongs to the other user in each
        // case.
        bool LinkIsTheirs;
    };
    const std::vector<Case> cases = {
        {"their link to their folder", root.Path() / "state-link", true},
        {"our link to their folder", root.Path() / "our-link", false},
        {"their folder itself", theirs, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The last case uses their folder directly, so there is no link to make.
        if (c.State != theirs) {
            fs::create_directory_symlink(theirs, c.State);
            if (c.LinkIsTheirs) {
                // lchown changes the owner of the link, where chown would follow it to the folder.
                ASSERT_EQ(lchown(c.State.c_str(), Other, Other), 0);
            }
        }
        EXPECT_FALSE(OpenWindowRunLog(log, (c.State / "photopack" / "qolt.log").string()));
        // Root could write into this folder regardless of its mode, so its staying empty shows
        // that ownership was checked before creating anything.
        EXPECT_FALSE(fs::exists(theirs / "photopack"));
        EXPECT_FALSE(log.IsOpen());
    }
    // Our own link to our own folder is ours to follow.
    const fs::path ours = root.Path() / "ours";
    // The counterpart to the cases above: with both link and folder our own, the log opens, so
    // those refusals come from the owner and not from the link as such.
    fs::create_directory(ours);
    fs::create_directory_symlink(ours, root.Path() / "ours-link");
    EXPECT_TRUE(
        OpenWindowRunLog(log, (root.Path() / "ours-link" / "photopack" / "qolt.log").string()));
    log.Close();
    EXPECT_TRUE(fs::exists(ours / "photopack" / "qolt.log"));
}

}  // namespace
}  // namespace qolt
