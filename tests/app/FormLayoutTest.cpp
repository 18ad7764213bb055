/*
 * Pins the main window as it stands before a run: its frame, the place and wording of its
 * controls, the Tab order and the fonts. The tests read the fixture's form and leave it unchanged,
 * so none depends on another. The figures hang together: the text widths hold for the pixel sizes
 * checked beside them, and the control rectangles fill the designed window, so changing one number
 * calls for a look at the rest.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "AppTestSupport.h"
#include "app/ReportTextEdit.h"
#include "app/Unit1.h"

namespace qolt {
namespace {

class FormLayout : public test::FormWithTools {};

TEST_F(FormLayout, WindowOpensAtItsDesignedSizeAndPlaceAndGrows) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("检查并压缩批量导入的相片"));
    EXPECT_EQ(form->pos(), QPoint(235, 316));
    EXPECT_EQ(form->size(), QSize(696, 344));
    // The designed size is the smallest; the frame may make it larger.
    EXPECT_EQ(form->minimumSize(), QSize(696, 344));
    // QWIDGETSIZE_MAX is Qt's default upper limit, so equality means that no maximum was set.
    EXPECT_EQ(form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    // CustomizeWindowHint turns off the default title bar hints, so the close and maximize buttons
    // have to be asked for beside it.
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
}

TEST_F(FormLayout, ControlsSitWhereDesignedWithTheirTextsAndStates) {
    struct Control {
        QWidget* Widget;
        QRect Geometry;
    };
    // Rectangles are x, y, width, height. The report view ends at 8 + 681 = 689 and 48 + 289 =
    // 337, which leaves 7 pixels of the 696 × 344 window to the right and below.
    for (const Control& c : std::vector<Control>{{form->Label1, {16, 24, 148, 17}},
                                                 {form->Edit1, {168, 16, 345, 21}},
                                                 {form->Button1, {520, 16, 57, 25}},
                                                 {form->Button2, {584, 16, 89, 25}},
                                                 {form->RichEdit1, {8, 48, 681, 289}}})
        EXPECT_EQ(c.Widget->geometry(), c.Geometry) << c.Widget->objectName().toStdString();

    EXPECT_EQ(form->Label1->text(), QStringLiteral("选择照片所在的文件夹："));
    EXPECT_TRUE(form->Edit1->isReadOnly());
    EXPECT_TRUE(form->Edit1->text().isEmpty());
    EXPECT_EQ(form->Button1->text(), QStringLiteral("浏览"));
    EXPECT_TRUE(form->Button1->isEnabled());
    EXPECT_EQ(form->Button2->text(), QStringLiteral("检查并压包"));
    EXPECT_TRUE(form->RichEdit1->isReadOnly());
    EXPECT_EQ(form->RichEdit1->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(form->RichEdit1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(form->RichEdit1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

TEST_F(FormLayout, TabOrderRunsEditBrowseCheckView) {
    // Qt's focus chain is a ring, so the walk ends when it is back at Edit1; the cap of ten
    // collected widgets is a second way out. isVisibleTo() asks whether a widget would show if the
    // form did, so the form need not be on screen.
    std::vector<QWidget*> order;
    QWidget* w = form->Edit1;
    do {
        // Hidden ones, like 取消 between runs, are passed over by Tab.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(form.get())) order.push_back(w);
        w = w->nextInFocusChain();
    } while (w != form->Edit1 && order.size() < 10);
    const std::vector<QWidget*> expected{form->Edit1, form->Button1, form->Button2,
                                         form->RichEdit1};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(form->Label1->focusPolicy(), Qt::NoFocus);
}

TEST_F(FormLayout, FontsCoverChineseAtTheirPixelSizesAndTextsFit) {
    // pixelSize() is -1 for a font sized in points, so this also proves that the size was set in
    // pixels.
    EXPECT_EQ(form->font().pixelSize(), 11);
    for (QWidget* w : {static_cast<QWidget*>(form->Label1), static_cast<QWidget*>(form->Edit1),
                       static_cast<QWidget*>(form->Button1), static_cast<QWidget*>(form->Button2)})
        EXPECT_EQ(w->font().pixelSize(), 11) << w->objectName().toStdString();
    EXPECT_EQ(form->RichEdit1->font().pixelSize(), 13);

    const QFontMetrics metrics(form->Label1->font());
    for (const QString& text :
         {form->Label1->text(), form->Button1->text(), form->Button2->text()}) {
        for (const QChar ch : text) EXPECT_TRUE(metrics.inFont(ch)) << text.toStdString();
    }
    EXPECT_TRUE(QFontMetrics(form->RichEdit1->font()).inFont(QChar(u'检')));
    // The label's 11 full-width characters at 11 pixels take about 121 of its 148 pixels; a longer
    // text or a larger font eats into that margin.
    EXPECT_LE(metrics.horizontalAdvance(form->Label1->text()), form->Label1->width());
    EXPECT_LE(metrics.height(), form->Label1->height());
    // A button's text keeps clear of its frame.
    for (QPushButton* b : {form->Button1, form->Button2})
        EXPECT_LE(metrics.horizontalAdvance(b->text()) + 12, b->width()) << b->text().toStdString();
}

}  // namespace
}  // namespace qolt
