/*
 * Clicks the browse button of a form whose folder chooser is scripted: each test queues its
 * answers, clicks, then reads the recorded calls and the form's state. A chosen folder goes into
 * the field, empties the report view and enables the second button, while an empty answer stands
 * for a cancel and leaves all three alone. Answers must be queued before the click that uses them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "AppTestSupport.h"
#include "app/ReportTextEdit.h"
#include "app/Unit1.h"
#include "run-model/ReportView.h"

namespace qolt {
namespace {

class FormBrowse : public test::FormWithTools {};

TEST_F(FormBrowse, CancelChangesNothing) {
    // Gives the view something to lose, so a cancel that emptied it would show below.
    form->View().AddLine("任何文字");
    chooser.Answers.push_back(std::nullopt);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    ASSERT_EQ(chooser.Calls.size(), 1u);
    EXPECT_TRUE(form->Edit1->text().isEmpty());
    EXPECT_FALSE(form->Button2->isEnabled());
    EXPECT_EQ(form->View().Text(), "任何文字\r\n");
    EXPECT_TRUE(box.Boxes.empty());
}

TEST_F(FormBrowse, AChoiceFillsTheFieldEmptiesTheViewAndEnablesTheCheck) {
    const QString folder = QStringLiteral("/照片/第一批");
    form->View().AddLine("旧报告");
    chooser.Answers.push_back(folder);
    form->Button1->click();

    ASSERT_EQ(chooser.Calls.size(), 1u);
    EXPECT_EQ(chooser.Calls[0].Title, QStringLiteral("请指定文件夹"));
    EXPECT_EQ(chooser.Calls[0].Root, QDir::homePath());
    EXPECT_TRUE(chooser.Calls[0].Directory.isEmpty());
    EXPECT_EQ(form->Edit1->text(), folder);
    EXPECT_EQ(form->View().Text(), "");
    EXPECT_TRUE(form->RichEdit1->document()->isEmpty());
    EXPECT_TRUE(form->Button2->isEnabled());
    EXPECT_EQ(form->Session().FailCount + form->Session().WarnCount + form->Session().PassCount, 0);
}

// Taking the final delimiter off "/" would leave an empty field, as if no folder had been chosen.
TEST_F(FormBrowse, TheRootKeepsItsFinalDelimiter) {
    chooser.Answers.push_back(QStringLiteral("/"));
    form->Button1->click();
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("/"));
}

TEST_F(FormBrowse, BrowsingTwiceNeverPreselectsAndCancelKeepsTheCheckEnabled) {
    chooser.Answers.push_back(QStringLiteral("/tmp/a"));
    chooser.Answers.push_back(QStringLiteral("/tmp/b"));
    chooser.Answers.push_back(std::nullopt);
    form->Button1->click();
    form->Button1->click();
    form->Button1->click();
    ASSERT_EQ(chooser.Calls.size(), 3u);
    // By the second call the field already holds /tmp/a, yet the chooser is still given no
    // directory to preselect.
    for (const auto& call : chooser.Calls) EXPECT_TRUE(call.Directory.isEmpty());
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("/tmp/b"));
    EXPECT_TRUE(form->Button2->isEnabled());
}

}  // namespace
}  // namespace qolt
