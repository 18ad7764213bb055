// What main sets up around the window: Qt's Chinese texts and the run log file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTranslator>
#include <filesystem>

#include "AppTestSupport.h"
#include "QtTranslations.h"
#include "log/WindowRunLog.h"
#include "log/qoltLogger.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;

TEST(QtTranslations, QtsOwnTextsBecomeChinese) {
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
    for (const Text& t : texts)
        EXPECT_EQ(QCoreApplication::translate(t.Context, t.English), QString::fromUtf8(t.English));

    ASSERT_TRUE(InstallQtChineseTranslations(*QCoreApplication::instance()));
    for (const Text& t : texts)
        EXPECT_TRUE(QCoreApplication::translate(t.Context, t.English).contains(t.Chinese))
            << t.Context << " " << t.English << " -> "
            << QCoreApplication::translate(t.Context, t.English).toStdString();
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

TEST(WindowRunLogPath, StateHomeWhenAbsoluteElseTheHomesLocalState) {
    struct Case {
        std::optional<std::string> State, Home;
        std::string Path;
    };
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

mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

class RunLogFileTest : public ::testing::Test {
  protected:
    test::TempDir root;
    TqoltLogger log;
};

TEST_F(RunLogFileTest, MakesAPrivateFolderAndFileAndLogsThere) {
    const fs::path state = root.Path() / "state";
    const test::ScopedEnv env("XDG_STATE_HOME", state.string());
    const std::string path = WindowRunLogPath();
    ASSERT_TRUE(OpenWindowRunLog(log, path));
    EXPECT_EQ(ModeOf(state), 0700u);
    EXPECT_EQ(ModeOf(state / "photopack"), 0700u);
    EXPECT_EQ(ModeOf(path), 0600u);
    log.LogWrite(LogLevelErr, "TQoltCompress.Rar Command:[%s]", {"rar a -hp****** x.uif"});
    log.Close();
    const std::string text = test::ReadFile(path);
    EXPECT_NE(text.find("Created-Time"), std::string::npos);
    EXPECT_NE(text.find("[ERR]"), std::string::npos);
    EXPECT_NE(text.find("Command:[rar a -hp****** x.uif]"), std::string::npos);
}

TEST_F(RunLogFileTest, TightensWhatItFindsAndAppends) {
    const fs::path folder = root.Path() / "photopack";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms(0755));
    test::WriteFile(folder / "qolt.log", "earlier\r\n");
    fs::permissions(folder / "qolt.log", fs::perms(0644));
    ASSERT_TRUE(OpenWindowRunLog(log, (folder / "qolt.log").string()));
    log.Close();
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(ModeOf(folder / "qolt.log"), 0600u);
    EXPECT_EQ(test::ReadFile(folder / "qolt.log").rfind("earlier\r\n", 0), 0u);
}

TEST_F(RunLogFileTest, RefusesLinksAndNonsense) {
    const fs::path folder = root.Path() / "photopack";
    fs::create_directory(folder);
    const fs::path target = root.Path() / "elsewhere.txt";
    test::WriteFile(target, "not a log");
    fs::create_symlink(target, folder / "qolt.log");
    EXPECT_FALSE(OpenWindowRunLog(log, (folder / "qolt.log").string()));
    EXPECT_EQ(test::ReadFile(target), "not a log");

    fs::create_directory(root.Path() / "real");
    fs::create_directory_symlink(root.Path() / "real", root.Path() / "linked");
    EXPECT_FALSE(OpenWindowRunLog(log, (root.Path() / "linked" / "qolt.log").string()));
    EXPECT_FALSE(fs::exists(root.Path() / "real" / "qolt.log"));

    EXPECT_FALSE(OpenWindowRunLog(log, ""));
    EXPECT_FALSE(OpenWindowRunLog(log, "relative/qolt.log"));
    EXPECT_FALSE(log.IsOpen());
}

}  // namespace
}  // namespace qolt
