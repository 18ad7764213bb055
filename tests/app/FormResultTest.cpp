// Acting on a run's result: the folder holding the archive, its path, and the report as a file.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "AppTestSupport.h"
#include "JpegFixtures.h"
#include "app/PackedBar.h"
#include "app/ReportTextEdit.h"
#include "app/Unit1.h"
#include "run-model/ReportView.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::MakeJpeg;
using test::WriteFile;

QString Q(const fs::path& path) {
    return QString::fromUtf8(path.string());
}

// Binary mode keeps the \r\n line ends, so the result can be compared byte for byte. A file that
// cannot be opened reads as an empty string.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Keeps the four entries named here, in menu order, and drops whatever else the menu holds, so
// tests can compare the exact list. The menu is asked for anew on each call and so shows what is
// offered at that moment.
std::vector<QString> OurEntries(TForm1& form) {
    std::vector<QString> texts;
    const std::unique_ptr<QMenu> menu = form.ReportMenu();
    for (QAction* action : menu->actions()) {
        const QString text = action->text();
        for (const char* ours : {"修正照片…", "打开所在文件夹", "复制路径", "保存报告…"})
            if (text == QString::fromUtf8(ours)) texts.push_back(text);
    }
    return texts;
}

// Takes the first entry with exactly this text; the menu stays alive until its action has run. A
// missing entry is recorded as a failure, but the test goes on.
void Trigger(TForm1& form, const QString& text) {
    const std::unique_ptr<QMenu> menu = form.ReportMenu();
    for (QAction* action : menu->actions()) {
        if (action->text() != text) continue;
        action->trigger();
        return;
    }
    ADD_FAILURE() << "the menu offers no " << text.toStdString();
}

class FormResult : public test::FormOverFolder {
  protected:
    // The archive takes the folder's name and lies beside it, not inside.
    const fs::path archive = photos.Path() / "第一批.uif";
};

TEST_F(FormResult, AfterAPackTheFolderOpensAndThePathIsCopiedWithoutTheFullStop) {
    WriteFile(folder / "张三.jpg", MakeJpeg({390, 567}));
    WriteFile(folder / "王五.jpg", MakeJpeg({390, 600}));  // a warning: the path line ends in 。
    Start();
    ASSERT_TRUE(test::RunToTheEnd(*form));
    // The report puts a full stop straight after the path. The clipboard checks below compare with
    // the bare path, so copying the line's tail as it stands would fail them.
    ASSERT_NE(form->View().Text().find("生成的文件路径:  " + archive.string() + "。\r\n"),
              std::string::npos);
    EXPECT_EQ(OurEntries(*form),
              (std::vector<QString>{QStringLiteral("修正照片…"), QStringLiteral("打开所在文件夹"),
                                    QStringLiteral("复制路径"), QStringLiteral("保存报告…")}));

    // The bar stands where the progress line stood, and the report's text keeps clear of it.
    ASSERT_FALSE(form->Packed->isHidden());
    // The bar lies inside the report view with one pixel to spare at the left (9 against 8), the
    // right (688 against 689) and the bottom (336 against 337).
    EXPECT_EQ(form->Packed->geometry(), QRect(9, 307, 679, 29));
    EXPECT_EQ(form->RichEdit1->geometry(), QRect(8, 48, 681, 289));
    // The view keeps its full size while the bar is up, so the room must come from its viewport:
    // the lower edge, mapped to form coordinates, may not pass the bar's top at 307.
    const QWidget* viewport = form->RichEdit1->viewport();
    EXPECT_LE(viewport->mapTo(form.get(), QPoint(0, viewport->height())).y(), form->Packed->y());
    EXPECT_TRUE(form->Packed->Text->text().contains(QStringLiteral("第一批.uif")));

    Trigger(*form, QStringLiteral("打开所在文件夹"));
    form->Packed->OpenFolderButton->click();
    // One entry from the menu and one from the bar's button. Both ask for the folder that holds
    // the archive, not for the archive or the photo folder.
    EXPECT_EQ(opener.Opened, (std::vector<QUrl>{QUrl::fromLocalFile(Q(photos.Path())),
                                                QUrl::fromLocalFile(Q(photos.Path()))}));

    QClipboard* clipboard = QGuiApplication::clipboard();
    // Emptied before each copy, so that text left by the other way of copying cannot satisfy the
    // check.
    clipboard->clear();
    Trigger(*form, QStringLiteral("复制路径"));
    EXPECT_EQ(clipboard->text(), Q(archive));
    clipboard->clear();
    form->Packed->CopyPathButton->click();
    EXPECT_EQ(clipboard->text(), Q(archive));
    EXPECT_TRUE(form->Packed->Text->text().startsWith(QStringLiteral("已复制：")));
    EXPECT_TRUE(box.Boxes.empty());
}

TEST_F(FormResult, AFolderTheDesktopCannotOpenIsSaidInTheBox) {
    WriteFile(folder / "张三.jpg", MakeJpeg({390, 567}));
    opener.Succeeds = false;
    Start();
    ASSERT_TRUE(test::RunToTheEnd(*form));
    // Why, and what to do instead: the desktop has no program for it, or the
    // folder has gone since the pack.
    struct Case {
        const char* Name;
        bool Gone;
        QString Why;
    };
    // The order counts: the second case deletes the directory for good, so a case that needs it
    // must come before.
    const std::vector<Case> cases = {
        {"no file manager", false, QStringLiteral("没有找到能打开文件夹的程序（文件管理器）")},
        {"the folder gone", true, QStringLiteral("这个文件夹已不在（可能已被移动、改名或删除）")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Gone) fs::remove_all(photos.Path());
        box.Boxes.clear();
        form->Packed->OpenFolderButton->click();
        ASSERT_EQ(box.Boxes.size(), 1u);
        EXPECT_EQ(box.Boxes[0].Text,
                  QStringLiteral("无法打开文件夹 ") + Q(photos.Path()) + QStringLiteral("：") +
                      c.Why +
                      QStringLiteral("。可以点“复制路径”，把压缩包的路径粘贴到别的程序中。"));
    }
}

// Shift+F10 opens the report's menu with the entries of its run, as the Menu key
// does (that one is Qt's own); neighbouring keys do not.
TEST_F(FormResult, ShiftF10OpensTheReportsMenuAsTheMenuKeyDoes) {
    WriteFile(folder / "张三.jpg", MakeJpeg({390, 567}));
    Start();
    ASSERT_TRUE(test::RunToTheEnd(*form));
    struct Key {
        Qt::Key Code;
        Qt::KeyboardModifiers Modifiers;
        bool Opens;
    };
    for (const Key& key :
         {Key{Qt::Key_F10, Qt::ShiftModifier, true}, Key{Qt::Key_F9, Qt::ShiftModifier, false},
          Key{Qt::Key_F10, Qt::NoModifier, false}}) {
        // A menu may run its own event loop, and then keyClick() returns only after the menu has
        // closed. The timer still fires inside that loop, so it notes the entries and closes the
        // menu from there; without it the test could hang.
        QStringList shown;
        int ticks = 0;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : menu->actions()) shown << action->text();
                menu->close();
            }
            // Stops at the 51st tick of 10 ms, about half a second, which ends the wait below for
            // the keys that open nothing.
            if (++ticks > 50) closer.stop();
        });
        closer.start(10);
        form->RichEdit1->setFocus();
        QTest::keyClick(form->RichEdit1, key.Code, key.Modifiers);
        // A menu that did not open leaves nothing to see here.
        while (closer.isActive() && shown.isEmpty()) QCoreApplication::processEvents();
        // This entry is offered only after a pack, so finding it shows that the menu belongs to
        // the run and is not just a plain text menu.
        EXPECT_EQ(shown.contains(QStringLiteral("复制路径")), key.Opens) << key.Code;
    }
}

TEST_F(FormResult, WithoutAPackNeitherIsOfferedAndWithoutAReportNothingIs) {
    Start();
    EXPECT_TRUE(OurEntries(*form).empty());  // a chosen folder, no run yet

    // A PNG fails the check, so there is a report but no archive: the entries for correcting and
    // saving are offered, the two that need a path are not.
    WriteFile(folder / "李四.png", test::MakePng());
    ASSERT_TRUE(test::RunToTheEnd(*form));
    EXPECT_TRUE(form->Packed->isHidden());
    EXPECT_EQ(OurEntries(*form),
              (std::vector<QString>{QStringLiteral("修正照片…"), QStringLiteral("保存报告…")}));
    EXPECT_FALSE(fs::exists(archive));

    // After a pack, choosing a folder takes the bar and the offers away again.
    fs::remove(folder / "李四.png");
    WriteFile(folder / "张三.jpg", MakeJpeg({390, 567}));
    ASSERT_TRUE(test::RunToTheEnd(*form));
    ASSERT_FALSE(form->Packed->isHidden());
    chooser.Answers.push_back(FolderText());
    form->Button1->click();
    EXPECT_TRUE(form->Packed->isHidden());
    EXPECT_TRUE(OurEntries(*form).empty());
    // click() on a Qt button asks whether it is enabled, not whether it is visible, so hiding the
    // bar would not by itself keep the opener from being called.
    form->Packed->CopyPathButton->click();  // a hidden button does nothing, even when pressed
    form->Packed->OpenFolderButton->click();
    EXPECT_TRUE(opener.Opened.empty());
}

TEST_F(FormResult, SaveReportWritesTheViewsTextAsUtf8BesideTheFolder) {
    WriteFile(folder / "李四.png", test::MakePng());
    WriteFile(folder / "王五.jpg", MakeJpeg({480, 640}));
    Start();
    ASSERT_TRUE(test::RunToTheEnd(*form));
    // A directory of its own, so that finding it empty after the cancelled dialog proves that
    // nothing was written.
    const test::TempDir elsewhere;
    const fs::path target = elsewhere.Path() / "报告.txt";
    // Answers are used in order: the empty one is the operator cancelling, the second names the
    // file. The cancelled dialog counts as a call too, which is why the details are read from
    // Calls[1].
    saver.Answers = {std::nullopt, Q(target)};

    Trigger(*form, QStringLiteral("保存报告…"));  // cancelled
    EXPECT_TRUE(fs::is_empty(elsewhere.Path()));
    Trigger(*form, QStringLiteral("保存报告…"));
    ASSERT_EQ(saver.Calls.size(), 2u);
    EXPECT_EQ(saver.Calls[1].Title, QStringLiteral("保存报告"));
    EXPECT_EQ(saver.Calls[1].Suggested, Q(photos.Path() / "第一批_检查报告.txt"));

    const std::string saved = ReadAll(target);
    EXPECT_EQ(saved, form->View().Text());
    // rfind() with position 0 can match only at the very start, so 0 means that the file begins
    // with this text and that no byte order mark precedes it.
    EXPECT_EQ(saved.rfind("检查不通过：\r\n1) 李四.png   文件必须为JPG、JPEG类型\r\n", 0), 0u);
    // Bytes that are not valid UTF-8 would turn into replacement characters on the way through
    // QString and come back different.
    EXPECT_TRUE(QString::fromUtf8(saved).toUtf8() == QByteArray::fromStdString(saved));
    EXPECT_TRUE(box.Boxes.empty());
}

TEST_F(FormResult, SaveReportRefusesThePhotoFolderAndSaysWhyASaveFailed) {
    WriteFile(folder / "李四.png", test::MakePng());
    Start();
    ASSERT_TRUE(test::RunToTheEnd(*form));
    // The first target exists but is forbidden, the second lies in a directory that does not
    // exist, so the refusal and the failed write are met in turn.
    saver.Answers = {Q(folder / "报告.txt"), Q(photos.Path() / "没有的文件夹" / "报告.txt")};

    // In the photo folder the report would fail the next check and stop the pack.
    Trigger(*form, QStringLiteral("保存报告…"));
    EXPECT_FALSE(fs::exists(folder / "报告.txt"));
    ASSERT_EQ(box.Boxes.size(), 1u);
    EXPECT_TRUE(box.Boxes[0].Text.startsWith(QStringLiteral("报告不能保存在照片文件夹中")));

    Trigger(*form, QStringLiteral("保存报告…"));
    // The boxes are not cleared in between, so two in all means that the second save added exactly
    // one.
    ASSERT_EQ(box.Boxes.size(), 2u);
    EXPECT_TRUE(box.Boxes[1].Text.startsWith(QStringLiteral("无法在该文件夹中保存报告")))
        << box.Boxes[1].Text.toStdString();
}

}  // namespace
}  // namespace qolt
