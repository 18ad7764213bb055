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
#include <QThreadPool>
#include <future>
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

// A run whose check found session in the folder chosen.
RunOperation Yielding(const CheckSession& session) {
    return [&session](const CheckAndPackRequest& request) {
        CheckAndPackResult result;
        result.Session = session;
        result.Folder = request.Folder + "/";
        return result;
    };
}

TEST_F(FormFill, ALargeReportIsAddedWhileTheEventLoopTurns) {
    constexpr int Entries = 100000;
    const CheckSession session = ManyFailures(Entries);
    FormSeams seams;
    seams.Operation = Yielding(session);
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
    seams.Operation = Yielding(session);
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

// Holds a scan until opened; opens on the way out, so that a failing test does not hang.
class Gate {
    std::promise<void> Release;
    bool IsOpen = false;

  public:
    ~Gate() { Open(); }
    void Open() {
        if (!IsOpen) Release.set_value();
        IsOpen = true;
    }
    const std::shared_future<void> Opened = Release.get_future().share();
};

// The scan for photos the fix could correct reads every failing file; when it
// outlasts the report, the run still ends with the report, and the offer
// follows the scan's end, unless that report has gone meanwhile.
TEST_F(FormFill, AScanThatOutlastsTheReportOffersTheFixAfterTheRunHasEnded) {
    const CheckSession session = ManyFailures(3);
    for (const bool anotherFolderChosen : {false, true}) {
        SCOPED_TRACE(anotherFolderChosen ? "another folder chosen meanwhile"
                                         : "report still shown");
        Gate gate;
        FormSeams seams;
        seams.Operation = Yielding(session);
        seams.Fixable = [opened = gate.Opened](const std::string&,
                                               const std::vector<ReportEntry>& entries) {
            opened.wait();
            return entries.size() == 3;
        };
        question.Questions.clear();
        question.Otherwise = false;
        Start(std::move(seams));
        form->show();
        QSignalSpy ended(form.get(), &TForm1::RunEnded);
        form->Button2->click();
        ASSERT_TRUE(ended.wait(WaitMs));
        EXPECT_TRUE(form->Button2->isEnabled());
        EXPECT_TRUE(question.Questions.empty());

        if (anotherFolderChosen) {
            chooser.Answers.push_back(FolderText());
            form->Button1->click();
        }
        gate.Open();
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(WaitMs));
        QCoreApplication::processEvents();
        if (anotherFolderChosen) {
            EXPECT_TRUE(question.Questions.empty());
        } else {
            ASSERT_EQ(question.Questions.size(), 1u);
            EXPECT_TRUE(question.Questions[0].Text.contains(QStringLiteral("要修正照片吗")));
        }
    }
}

}  // namespace
}  // namespace qolt
