// The photo of a report entry, shown beside the pointer.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include "AppTestSupport.h"
#include "JpegFixtures.h"
#include "app/PhotoPreview.h"
#include "app/ReportPhotos.h"
#include "app/ReportTextEdit.h"
#include "app/Unit1.h"
#include "run-model/ReportView.h"

namespace qolt {
namespace {

using test::MakeJpeg;
using test::WriteFile;

// Milliseconds. A wait ends as soon as the signal comes, so the full 30 seconds are spent only
// when a photo never appears.
constexpr int WaitMs = 30000;

class FormPhoto : public test::FormOverFolder {
  protected:
    // The four files give one of each outcome the tests point at: 大.jpg fails for its size, 坏.jpg
    // fails because it is no image, 王五.jpg gets a warning since 480 / 640 = 0.75 is not the 390 /
    // 567 ≈ 0.69 of the others, and 张三.jpg passes. The counts asserted at the end guard this
    // set-up, so a new file here must be reflected there. The window is exposed first because the
    // tests aim at positions in a laid-out viewport.
    void SetUp() override {
        FormOverFolder::SetUp();
        WriteFile(folder / "大.jpg", test::PadToSize(MakeJpeg({390, 567}), 2097152));
        WriteFile(folder / "坏.jpg", "no photo in here");
        WriteFile(folder / "王五.jpg", MakeJpeg({480, 640}));
        WriteFile(folder / "张三.jpg", MakeJpeg({390, 567}));
        Start();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(test::RunToTheEnd(*form));
        ASSERT_EQ(form->Session().FailCount, 2);
        ASSERT_EQ(form->Session().WarnCount, 1);
    }

    QWidget* Viewport() const { return form->RichEdit1->viewport(); }

    // A viewport point inside the second character of the first occurrence of text.
    QPoint PointOn(const QString& text) const {
        // cursorRect() answers in viewport coordinates, which is what the mouse calls take.
        // Position start + 1 is the caret between the first two characters: for 王五.jpg it stands
        // before 五, and 3 pixels to the right of it lies inside that 13-pixel character.
        QTextDocument* document = form->RichEdit1->document();
        const QTextCursor found = document->find(text);
        EXPECT_FALSE(found.isNull()) << text.toStdString();
        QTextCursor at(document);
        at.setPosition(found.selectionStart() + 1);
        const QRect caret = form->RichEdit1->cursorRect(at);
        return QPoint(caret.center().x() + 3, caret.center().y());
    }

    // Clicks text and waits until its photo is shown.
    bool ClickAndWait(const QString& text) {
        // wait() counts signals that arrive after it starts, so this relies on the photo being
        // delivered through the event loop and not inside the click itself. A PhotoShown emitted
        // synchronously would make the helper time out.
        QSignalSpy shown(form->Photos, &ReportPhotos::PhotoShown);
        QTest::mouseClick(Viewport(), Qt::LeftButton, {}, PointOn(text));
        return shown.wait(WaitMs);
    }

    PhotoPreview& Preview() const { return *form->Photos->Preview; }
    std::string Facts() const { return Preview().Facts->text().toStdString(); }
};

TEST_F(FormPhoto, AClickOnAFailureShowsItsThumbnailSizeAndWhatTheSystemNeeds) {
    // Text and colours are taken before the click, to prove at the end that pointing at an entry
    // leaves the report unmarked.
    const std::string text = form->View().Text();
    const std::vector<test::Paragraph> colours = test::Paragraphs(*form->RichEdit1->document());

    ASSERT_TRUE(ClickAndWait(QStringLiteral("大.jpg")));
    EXPECT_TRUE(Preview().isVisible());
    EXPECT_EQ(Preview().Name->text(), QStringLiteral("大.jpg"));
    const QPixmap thumbnail = Preview().Image->pixmap();
    ASSERT_FALSE(thumbnail.isNull());
    // The photo is taller than wide, so its height fills the box and its width is 390 / 567 of
    // that, with one pixel allowed for rounding.
    EXPECT_EQ(thumbnail.height(), PhotoPreview::ThumbnailBox);
    EXPECT_NEAR(thumbnail.width(), 390.0 * PhotoPreview::ThumbnailBox / 567, 1.0);
    EXPECT_NE(Facts().find("390×567 像素"), std::string::npos) << Facts();
    // 2097152 / 1024 is exactly 2048 and the expected figure is one higher, so a display that
    // merely divides fails here.
    EXPECT_NE(Facts().find("2049 KB"), std::string::npos) << Facts();
    EXPECT_NE(Facts().find("超过1024KB"), std::string::npos) << Facts();
    EXPECT_NE(Facts().find("系统需要"), std::string::npos) << Facts();

    // The report's text and colours are as they were.
    EXPECT_EQ(form->View().Text(), text);
    const std::vector<test::Paragraph> after = test::Paragraphs(*form->RichEdit1->document());
    // Fatal on purpose: the loop indexes both lists with the same i.
    ASSERT_EQ(after.size(), colours.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].Text, colours[i].Text);
        EXPECT_EQ(after[i].Colours, colours[i].Colours) << "line " << i + 1;
    }
}

TEST_F(FormPhoto, AFileThatCannotBeDecodedSaysSo) {
    ASSERT_TRUE(ClickAndWait(QStringLiteral("坏.jpg")));
    EXPECT_TRUE(Preview().isVisible());
    EXPECT_TRUE(Preview().Image->pixmap().isNull());
    EXPECT_EQ(Preview().Image->text(), QStringLiteral("（无法显示这张相片）"));
    EXPECT_NE(Facts().find("不是能识别的图像文件"), std::string::npos) << Facts();
}

TEST_F(FormPhoto, RestingOnAWarningShowsThePhotoAsItIsNowAndMovingOffHidesIt) {
    // Corrected since the check: the photo shown is the file as it is now.
    WriteFile(folder / "王五.jpg", MakeJpeg({390, 567}));
    QSignalSpy shown(form->Photos, &ReportPhotos::PhotoShown);
    QTest::mouseMove(Viewport(), PointOn(QStringLiteral("王五.jpg")));
    ASSERT_TRUE(shown.wait(WaitMs));
    EXPECT_TRUE(Preview().isVisible());
    EXPECT_EQ(Preview().Name->text(), QStringLiteral("王五.jpg"));
    EXPECT_NE(Facts().find("390×567 像素"), std::string::npos) << Facts();

    // Further along the same entry, the popup stays; off it, it goes.
    QTest::mouseMove(Viewport(), PointOn(QStringLiteral("文件比例与系统")));
    EXPECT_TRUE(Preview().isVisible());
    // No wait follows, unlike for showing: the popup must be gone by the time the move has been
    // handled.
    QTest::mouseMove(Viewport(), PointOn(QStringLiteral("检查结果:")));
    EXPECT_FALSE(Preview().isVisible());
    EXPECT_EQ(form->Photos->Pointed(), nullptr);
}

TEST_F(FormPhoto, NothingIsShownOffTheEntriesOrOnceTheReportIsGone) {
    // Report lines that speak of the run as a whole and belong to no single file.
    for (const QString& text : {QStringLiteral("检查不通过"), QStringLiteral("未通过检查文件数"),
                                QStringLiteral("压包失败！")}) {
        QTest::mouseClick(Viewport(), Qt::LeftButton, {}, PointOn(text));
        EXPECT_EQ(form->Photos->Pointed(), nullptr) << text.toStdString();
        EXPECT_FALSE(Preview().isVisible());
    }
    // Far to the right of a short entry line: beside the text, not on it.
    const QPoint entry = PointOn(QStringLiteral("坏.jpg"));
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, QPoint(Viewport()->width() - 30, entry.y()));
    EXPECT_EQ(form->Photos->Pointed(), nullptr);

    // The answer must be queued before the click that asks for it. The point found earlier is used
    // again below, because the emptied view no longer holds the text to search for.
    chooser.Answers.push_back(FolderText());
    form->Button1->click();  // the view is emptied
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, entry);
    EXPECT_EQ(form->Photos->Pointed(), nullptr);
}

}  // namespace
}  // namespace qolt
