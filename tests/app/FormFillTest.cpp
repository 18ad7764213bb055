// A large report goes into the view in slices: the event loop keeps turning
// while it is added, and the progress line says what is happening.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocument>
#include <set>
#include <string>

#include "AppTestSupport.h"
#include "app/ReportTextEdit.h"
#include "app/RunProgressLine.h"
#include "app/Unit1.h"
#include "check/PhotoChecks.h"
#include "run-model/MemoryReportView.h"
#include "run-model/WriteReport.h"

namespace qolt {
namespace {

constexpr int WaitMs = 120000;

// An event that posts itself again each time it is handled: Qt handles an
// event posted while it delivers others on the next turn of the loop, so each
// delivery is one turn. It notes what the window shows on that turn.
class LoopProbe : public QObject {
  public:
    explicit LoopProbe(const TForm1& form) : Form(form) { Post(); }

    int TurnsWhileFilling = 0;
    std::set<int> ParagraphCountsWhileFilling;
    std::set<QString> TextsWhileFilling;

    bool event(QEvent* event) override {
        if (event->type() != ProbeType) return QObject::event(event);
        if (Form.ProgressLine->isVisible() && !Form.ProgressLine->CancelButton->isEnabled() &&
            Form.RichEdit1->document()->blockCount() > 1) {
            ++TurnsWhileFilling;
            ParagraphCountsWhileFilling.insert(Form.RichEdit1->document()->blockCount());
            TextsWhileFilling.insert(Form.ProgressLine->Text->text());
        }
        if (!Stopped) Post();
        return true;
    }
    void Stop() { Stopped = true; }

  private:
    static constexpr QEvent::Type ProbeType = static_cast<QEvent::Type>(QEvent::User + 517);
    void Post() { QCoreApplication::postEvent(this, new QEvent(ProbeType)); }

    const TForm1& Form;
    bool Stopped = false;
};

using FormFill = test::FormOverFolder;

CheckSession ManyFailures(int entries) {
    CheckSession session;
    for (int i = 0; i < entries; ++i)
        ClassifyPhoto(session, "/不在/考生" + std::to_string(100000 + i) + ".txt");
    return session;
}

TEST_F(FormFill, ALargeReportIsAddedWhileTheEventLoopTurns) {
    constexpr int Entries = 100000;
    const CheckSession session = ManyFailures(Entries);
    FormSeams seams;
    seams.Operation = [&session](const CheckAndPackRequest& request) {
        CheckAndPackResult result;
        result.Session = session;
        result.Folder = request.Folder + "/";
        return result;
    };
    Start(std::move(seams));
    form->show();

    LoopProbe probe(*form);
    QSignalSpy ended(form.get(), &TForm1::RunEnded);
    form->Button2->click();
    ASSERT_TRUE(ended.wait(WaitMs));
    probe.Stop();

    // At most a few thousand lines a slice: at least one turn between every two slices.
    EXPECT_GE(probe.TurnsWhileFilling, Entries / 2000 - 1);
    // The report grew between turns, not all at once at the end.
    EXPECT_GE(probe.ParagraphCountsWhileFilling.size(), size_t{Entries / 2000 - 1});
    EXPECT_EQ(probe.TextsWhileFilling, std::set<QString>{QStringLiteral("正在显示报告…")});

    MemoryReportView direct;
    WriteReport(session, PackOutcome{}, direct);
    EXPECT_EQ(form->View().Text().substr(0, direct.Text().size()), direct.Text());
    EXPECT_FALSE(form->IsRunning());
    EXPECT_TRUE(form->Button2->isEnabled());
    EXPECT_TRUE(form->ProgressLine->isHidden());
}

// Closing the window while the report is being added closes it at once, with no question.
TEST_F(FormFill, ClosingWhileTheReportIsAddedAsksNothing) {
    const CheckSession session = ManyFailures(20000);
    FormSeams seams;
    seams.Operation = [&session](const CheckAndPackRequest& request) {
        CheckAndPackResult result;
        result.Session = session;
        result.Folder = request.Folder + "/";
        return result;
    };
    Start(std::move(seams));
    form->show();
    QSignalSpy ended(form.get(), &TForm1::RunEnded);
    form->Button2->click();
    // Turns the loop until the fill has begun.
    while (form->RichEdit1->document()->blockCount() <= 1 && ended.count() == 0)
        QCoreApplication::processEvents();
    ASSERT_EQ(ended.count(), 0) << "the report was added in one go";
    form->close();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_TRUE(question.Questions.empty());
    EXPECT_FALSE(form->isVisible());
}

}  // namespace
}  // namespace qolt
