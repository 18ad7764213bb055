/*
 * Tests the real dialogs together with two text rules: the period added to an error text and the
 * title made from the program's path. A modal dialog blocks its caller, so a test first gives
 * test::OnNextModal a callback and then opens the dialog; the callback runs while the dialog is
 * up, inspects it and has to end it. Where a flag or count is set in the callback, it proves that
 * the expected dialog appeared, since the checks inside would otherwise be skipped without notice.
 * The return value and the directory handed back are checked after the dialog has gone.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "AppTestSupport.h"
#include "app/ApplicationTitle.h"
#include "app/ErrorBox.h"
#include "app/FolderChooser.h"
#include "app/QuestionBox.h"
#include "app/ScreenLayout.h"

namespace qolt {
namespace {

// The last byte is compared with ".", 0x2E. A comma (0x2C) and a dash (0x2D) lie below it and get
// nothing, while a slash (0x2F) and the digit 0 (0x30) lie above it and get a period. In UTF-8 the
// last byte of a Chinese character is at least 0x80, so Chinese text gets one as well. Empty text
// has no last byte and stays empty.
TEST(ErrorBoxText, AddsAFinalPeriodOnlyAfterABytesAboveIt) {
    struct Case {
        std::string Text, Shown;
    };
    for (const Case& c : std::vector<Case>{
             {"Resource rar not found", "Resource rar not found."},
             {"Resource rar not found.", "Resource rar not found."},
             {"磁盘已满", "磁盘已满."},
             {"压包失败！", "压包失败！."},  // the last byte of "！" sorts above "."
             {"ends with a dash-", "ends with a dash-"},
             {"ends with a comma,", "ends with a comma,"},
             {"ends with a slash/", "ends with a slash/."},
             {"ends with a digit 0", "ends with a digit 0."},
             {"", ""},
         })
        EXPECT_EQ(ErrorBoxText(c.Text), c.Shown) << c.Text;
}

// The cut is at the first dot, so PHOTO.PACK.bin gives PHOTO and then Photo. The first letter
// keeps its case: photopack is not capitalised. Lower case works on characters and not on bytes,
// as "Ä Ö" shows, and a name that begins with a dot leaves an empty title.
TEST(ApplicationTitle, IsTheFileNameUpToItsFirstDotWithTheRestInLowerCase) {
    struct Case {
        std::string Path;
        QString Title;
    };
    for (const Case& c : std::vector<Case>{
             {"/opt/photopack/photopack", QStringLiteral("photopack")},
             {"/opt/PhotoPack.Exe", QStringLiteral("Photopack")},
             {"/opt/PHOTO.PACK.bin", QStringLiteral("Photo")},
             {"relative/Ä Ö.x", QStringLiteral("Ä ö")},
             {"/opt/.hidden", QString()},
         })
        EXPECT_EQ(ApplicationTitle(c.Path), c.Title) << c.Path;
}

TEST(MessageErrorBox, IsAStopBoxWithOneOkButton) {
    bool seen = false;
    test::OnNextModal([&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box) {
            seen = true;
            EXPECT_EQ(box->windowTitle(), QStringLiteral("photopack"));
            EXPECT_EQ(box->text(), QStringLiteral("Resource rar not found."));
            EXPECT_EQ(box->icon(), QMessageBox::Critical);
            EXPECT_EQ(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
            // Counts all the buttons, since one added outside the standard set would not show in
            // standardButtons.
            EXPECT_EQ(box->buttons().size(), 1);
        }
        // Outside the if, so that a modal of another type is closed too; otherwise Show would not
        // return.
        modal->close();
    });
    MessageErrorBox().Show(QStringLiteral("photopack"), QStringLiteral("Resource rar not found."));
    EXPECT_TRUE(seen);
}

// A reason or a question names folders, and a folder may be named like markup or
// hold a bidirectional control: both boxes show the name as it is, safely.
TEST(MessageBoxes, ShowNamesAsPlainTextWithBidiControlsAsQuestionMarks) {
    // U+202E makes the text after it run from right to left, so "gpj.1" would appear as "1.jpg".
    // The tags must survive as typed characters instead of turning the name bold.
    const QString named = QStringLiteral("无法放回：/考试/<b>考点</b>\u202Egpj.1");
    const QString shown = QStringLiteral("无法放回：/考试/<b>考点</b>?gpj.1");
    int seen = 0;
    auto expectPlain = [&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            ++seen;
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->text(), shown);
        }
        modal->close();
    };
    test::OnNextModal(expectPlain);
    MessageErrorBox().Show(QStringLiteral("photopack"), named);
    test::OnNextModal(expectPlain);
    // The answer is of no interest here, only the text that the box showed.
    static_cast<void>(MessageQuestionBox().Ask(nullptr, QStringLiteral("photopack"), named));
    // One for each box; a single one would mean that the other showed something else or nothing.
    EXPECT_EQ(seen, 2);
}

TEST(DialogChooser, OffersDirectoriesOnlyFromTheTopAndCancelReturnsFalse) {
    bool seen = false;
    test::OnNextModal([&seen](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog) {
            seen = true;
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("请指定文件夹"));
            EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
            EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
            // The empty root passed in below stands for the top of the file system.
            EXPECT_EQ(dialog->directory().absolutePath(), QDir::rootPath());
        }
        modal->close();
    });
    QString directory;
    EXPECT_FALSE(DialogFolderChooser().BrowseForFolder(QStringLiteral("请指定文件夹"), QString(),
                                                       directory));
    EXPECT_TRUE(seen);
    // A cancelled dialog must leave the caller's directory as it was.
    EXPECT_TRUE(directory.isEmpty());
}

// The folder dialog fits the available area of common screens at each scaling,
// and its dates are Chinese whatever the locale.
TEST(DialogChooser, FitsTheScreenThatHoldsThePointer) {
    // Each area gets a dialog of its own, because size and place are worked out anew from the
    // screen under the pointer, here at the area's centre.
    for (const QRect& area : {QRect(0, 0, 1280, 768), QRect(0, 0, 853, 501), QRect(0, 0, 640, 368),
                              QRect(0, 0, 1920, 1048), QRect(0, 0, 960, 508)}) {
        test::FakeScreens screens;
        screens.Screens = {area};
        screens.Pointer = area.center();
        bool seen = false;
        test::OnNextModal([&seen, &area](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (dialog) {
                seen = true;
                // pos() is the corner of the window with its frame, while size() leaves the frame
                // out, so room for one is added: 8 in width and 34 in height. In the 640x368 area
                // the dialog itself can therefore be at most 632 by 334.
                const QRect whole(dialog->pos(), dialog->size().grownBy(QMargins(4, 30, 4, 4)));
                EXPECT_TRUE(area.contains(whole))
                    << area.width() << "x" << area.height() << ": " << whole.width() << "x"
                    << whole.height() << " at " << whole.x() << "," << whole.y();
                EXPECT_EQ(dialog->locale(), QLocale(QLocale::Chinese, QLocale::China));
            }
            modal->close();
        });
        QString directory;
        EXPECT_FALSE(DialogFolderChooser(&screens).BrowseForFolder(QStringLiteral("请指定文件夹"),
                                                                   QString(), directory));
        EXPECT_TRUE(seen);
    }
}

TEST(DialogChooser, OpensInTheFolderGivenAsRootAndSelectsNothingThere) {
    test::TempDir dir;
    // Gives the dialog a subfolder that it could wrongly preselect.
    std::filesystem::create_directory(dir.Path() / "第一批");
    bool seen = false;
    test::OnNextModal([&seen, &dir](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog) {
            seen = true;
            EXPECT_EQ(dialog->directory().absolutePath(), QString::fromUtf8(dir.Path().string()));
            // Nothing below the start is picked for the operator.
            for (const QString& file : dialog->selectedFiles())
                EXPECT_FALSE(file.endsWith(QStringLiteral("第一批"))) << file.toStdString();
        }
        modal->close();
    });
    QString directory;
    EXPECT_FALSE(DialogFolderChooser().BrowseForFolder(
        QStringLiteral("请指定文件夹"), QString::fromUtf8(dir.Path().string()), directory));
    EXPECT_TRUE(seen);
}

// The type column speaks Chinese too: Qt's own translations leave "Folder" in English.
TEST(DialogChooser, NamesFoldersInChineseInItsTypeColumn) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.Path() / "第一批");
    const QString folder = QString::fromUtf8((dir.Path() / "第一批").string());
    // Stays empty if the dialog has no such model or the wait runs out, and the last comparison
    // then fails, so no separate flag is needed.
    QString type;
    test::OnNextModal([&type, &folder](QWidget* modal) {
        auto* model = modal->findChild<QFileSystemModel*>();
        if (model) {
            // The model learns a file's type on a thread of its own.
            (void)QTest::qWaitFor(
                [&] {
                    type = model->type(model->index(folder));
                    return !type.isEmpty();
                },
                5000);
        }
        modal->close();
    });
    QString directory;
    EXPECT_FALSE(DialogFolderChooser().BrowseForFolder(
        QStringLiteral("请指定文件夹"), QString::fromUtf8(dir.Path().string()), directory));
    EXPECT_EQ(type, QStringLiteral("文件夹"));
}

struct QuestionCase {
    const char* Name;
    QMessageBox::StandardButton Press;  // NoButton: the box is closed
    bool Answer;
};

TEST(MessageQuestionBox, YesAndNoWithNoAsTheDefault) {
    for (const QuestionCase& c :
         std::vector<QuestionCase>{{"yes", QMessageBox::Yes, true},
                                   {"no", QMessageBox::No, false},
                                   {"closed", QMessageBox::NoButton, false}}) {
        bool seen = false;
        test::OnNextModal([&seen, &c](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) {
                // A modal of another type is closed without setting seen, so the test fails
                // instead of hanging.
                modal->close();
                return;
            }
            seen = true;
            EXPECT_EQ(box->windowTitle(), QStringLiteral("photopack"));
            EXPECT_EQ(box->text(), QStringLiteral("要取消吗？"));
            EXPECT_EQ(box->standardButtons(),
                      QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
            // With No as the default, a Return pressed by habit does not agree to anything.
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            if (c.Press == QMessageBox::NoButton)
                box->reject();
            else
                box->button(c.Press)->click();
        });
        // Closing the box counts as no, so only a press on Yes gives true.
        EXPECT_EQ(MessageQuestionBox().Ask(nullptr, QStringLiteral("photopack"),
                                           QStringLiteral("要取消吗？")),
                  c.Answer)
            << c.Name;
        EXPECT_TRUE(seen) << c.Name;
    }
}

TEST(DialogChooser, AChoiceComesBackWithoutAFinalDelimiter) {
    test::TempDir dir;
    const std::filesystem::path chosen = dir.Path() / "照片";
    std::filesystem::create_directory(chosen);
    test::OnNextModal([&chosen](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog) {
            // The slash at the end is given on purpose to a folder that already exists; the result
            // must come back without it.
            dialog->setDirectory(QString::fromUtf8(chosen.string() + "/"));
            // accept is public in QDialog, which makes the call possible through the base type. It
            // is virtual, so the file dialog's own version still runs and takes over the choice.
            static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides it
        } else {
            modal->close();
        }
    });
    QString directory;
    ASSERT_TRUE(DialogFolderChooser().BrowseForFolder(QStringLiteral("请指定文件夹"), QString(),
                                                      directory));
    EXPECT_EQ(directory, QString::fromUtf8(chosen.string()));
}

}  // namespace
}  // namespace qolt
