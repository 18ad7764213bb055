// The run goes on a worker thread: the window keeps turning its event loop,
// starts no second run, cancels, and never leaves a tool running behind it.
#include <gtest/gtest.h>
#include <signal.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "AppTestSupport.h"
#include "JpegFixtures.h"
#include "app/ReportTextEdit.h"
#include "app/RunProgressLine.h"
#include "app/Unit1.h"
#include "run-model/ReportView.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::MakeJpeg;
using test::WriteFile;

// The limit for each wait. A wait returns as soon as its condition holds, so the large value costs
// time only in a failing test.
constexpr int WaitMs = 30000;

// The archive is the first argument that is neither the command nor a switch.
const std::string MakeArchive =
    "for a in \"$@\"; do case \"$a\" in a|-*) ;; *) : > \"$a\"; break;; esac; done\n";

// A file that does not exist yet gives an empty list, so callers can poll it before the archiver
// has written its mark.
std::vector<std::string> Lines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Signal 0 delivers nothing and only asks about the process. An error other than ESRCH, such as a
// lack of permission, still means that it exists. An ended child that nobody has waited for counts
// as existing too, so false also proves that it was collected.
bool ProcessExists(pid_t pid) {
    return kill(pid, 0) == 0 || errno != ESRCH;
}

// The last line of the view as UTF-8, and whether all of it is red.
struct LastLine {
    std::string Text;
    bool Red = false;
};
// The report ends in CR LF, so its last paragraph is empty and the wanted one stands before it. A
// document with fewer than two paragraphs gives an empty text that is not red.
LastLine LastReportLine(const TForm1& form) {
    const std::vector<test::Paragraph> paragraphs = test::Paragraphs(*form.RichEdit1->document());
    if (paragraphs.size() < 2) return {};
    const test::Paragraph& last = paragraphs[paragraphs.size() - 2];
    // Starts as false for a line without characters; the loop would otherwise leave an empty line
    // counted as red.
    bool red = !last.Colours.empty();
    for (const auto& colour : last.Colours) red = red && colour == QColor(255, 0, 0);
    return {last.Text, red};
}

// A window over a folder that passes the check, so the pack step runs bin/rar.
class FormWorker : public ::testing::Test {
  protected:
    // rar is left out here: each test adds its own kind before Start, since the constructor
    // reports a missing tool in the box.
    void SetUp() override {
        fs::create_directory(folder);
        WriteFile(folder / "张三.jpg", MakeJpeg({390, 567}));
        WriteFile(folder / "李四.jpg", MakeJpeg({390, 567}));
        WriteFile(folder / "王五.jpg", MakeJpeg({390, 567}));
        program.AddTool("unrar");
    }
    // Takes the seams by value and fills in screens, settings and question, so a test sets only
    // what it needs, such as Operation. It returns with the folder chosen and Button2 ready, but
    // with no run started.
    void Start(FormSeams seams = {}) {
        seams.Screens = &screens;
        seams.Settings = &settings.Store();
        seams.Question = &question;
        form = std::make_unique<TForm1>(chooser, box, program.Str(), QStringLiteral("photopack"),
                                        seams);
        ASSERT_TRUE(box.Boxes.empty());
        chooser.Answers.push_back(QString::fromUtf8(folder.string()));
        form->Button1->click();
        ASSERT_TRUE(form->Button2->isEnabled());
    }
    // A stand-in archiver that notes its process id, makes an (empty) archive
    // and then waits for the test's word.
    void ArchiverWaitsForRelease() {
        // The process id is appended before the archive is made, so each start of the archiver
        // adds a line and the tests can count starts. The loop gives up after 1500 turns of 0.02
        // seconds, about 30 seconds, so a test that fails before the release leaves no script
        // waiting for good.
        program.AddScript("rar", "echo $$ >> '" + started.string() + "'\n" + MakeArchive +
                                     "n=0\n"
                                     "while [ ! -e '" +
                                     release.string() +
                                     "' ] && [ $n -lt 1500 ]; do sleep 0.02; n=$((n+1)); done\n"
                                     "exit 0\n");
    }
    // A stand-in archiver that is its own sleep: the process id it notes is the one that sleeps.
    void ArchiverSleeps(const char* seconds) {
        // exec puts sleep in the shell's place under the same process id. Without it the noted id
        // would be the shell's, and a sleep left behind as its child would go unnoticed.
        program.AddScript("rar", "echo $$ >> '" + started.string() + "'\n" + MakeArchive +
                                     "exec sleep " + seconds + "\n");
    }
    bool WaitForArchiver() {
        // qWaitFor handles events between its polls, so the form stays responsive while the test
        // waits.
        return QTest::qWaitFor([this] { return !Lines(started).empty(); }, WaitMs);
    }
    pid_t ArchiverPid() {
        const std::vector<std::string> lines = Lines(started);
        // 0 stands for no archiver yet. The tests assert a positive id before using it, because
        // kill with process id 0 addresses the caller's own process group and would find it alive.
        return lines.empty() ? 0 : static_cast<pid_t>(std::stol(lines.front()));
    }

    const test::ScopedEnv password{"QOLT_ARCHIVE_PASSWORD", "k3p6r9r9q2y0j0a5m8i9px"};
    test::TempDir photos;
    // Separate from photos, so that the marker files do not lie among the photos or beside the
    // archive.
    test::TempDir marks;
    const fs::path folder = photos.Path() / "第一批";
    const fs::path started = marks.Path() / "started";
    const fs::path release = marks.Path() / "release";
    test::ProgramDir program;
    test::FreshSettings settings;
    test::FakeScreens screens;
    test::ScriptedFolderChooser chooser;
    test::RecordingErrorBox box;
    test::ScriptedQuestionBox question;
    // Last, so that it is destroyed first: the window may still have a run going, which needs the
    // folders, the tools and the boxes above.
    std::unique_ptr<TForm1> form;
};

TEST_F(FormWorker, TheEventLoopTurnsAndTheWindowRepaintsWhileTheArchiverRuns) {
    ArchiverWaitsForRelease();
    Start();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Set up before the click, so that the end of the run cannot be missed.
    QSignalSpy ended(form.get(), &TForm1::RunEnded);

    form->Button2->click();
    ASSERT_TRUE(WaitForArchiver());

    // The archiver is running and cannot end before the release: anything the
    // event loop does now, it does during the run.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(20);
    // Ten ticks of 20 ms mean that the loop kept turning for about 200 ms, and not just once.
    EXPECT_TRUE(QTest::qWaitFor([&ticks] { return ticks >= 10; }, WaitMs));
    int paints = 0;
    struct PaintCounter : QObject {
        int* Count;
        explicit PaintCounter(int* count) : Count(count) {}
        // Returning false passes the event on, so the line is still painted as usual.
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++*Count;
            return false;
        }
    } counter(&paints);
    form->ProgressLine->installEventFilter(&counter);
    // update only schedules a paint event, which arrives when the event loop turns; a blocked
    // window would leave the count at 0.
    form->ProgressLine->update();
    EXPECT_TRUE(QTest::qWaitFor([&paints] { return paints > 0; }, WaitMs));
    form->ProgressLine->removeEventFilter(&counter);
    // Confirms that the ticks and the paint came during the run; had it ended meanwhile, they
    // would prove nothing.
    EXPECT_TRUE(form->IsRunning());
    EXPECT_EQ(ended.count(), 0);
    EXPECT_FALSE(fs::exists(release));

    WriteFile(release, "");
    ASSERT_TRUE(ended.wait(WaitMs));
    EXPECT_EQ(Lines(started).size(), 1u);
}

TEST_F(FormWorker, DuringARunTheButtonsAreGreyAndNoSecondRunStarts) {
    ArchiverWaitsForRelease();
    Start();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QSignalSpy ended(form.get(), &TForm1::RunEnded);
    EXPECT_FALSE(form->ProgressLine->isVisible());

    // The run is started from the keyboard because disabling a button that has the focus makes Qt
    // move the focus on, and it could then land on the cancel button.
    form->Button2->setFocus();
    QTest::keyClick(form->Button2, Qt::Key_Return);
    ASSERT_TRUE(form->IsRunning());
    EXPECT_FALSE(form->Button1->isEnabled());
    EXPECT_FALSE(form->Button2->isEnabled());
    EXPECT_TRUE(form->ProgressLine->isVisible());
    EXPECT_TRUE(form->ProgressLine->CancelButton->isEnabled());
    EXPECT_FALSE(form->ProgressLine->CancelButton->hasFocus());  // a second Return stops nothing
    ASSERT_TRUE(WaitForArchiver());
    EXPECT_FALSE(form->ProgressLine->Text->text().isEmpty());
    EXPECT_TRUE(form->ProgressLine->Bar->isVisible());

    // Every way of asking again: clicks on the grey buttons, keys, the handlers themselves, a drop.
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QTest::keyClick(form.get(), Qt::Key_Return);
    QTest::keyClick(form.get(), Qt::Key_Space);
    // Calling the handlers directly bypasses the disabled buttons, so the handlers themselves have
    // to refuse while a run is going.
    form->Button2Click();
    form->Button1Click();  // the chooser has no answer ready: opening it would fail the test
    // Handles the events already queued before anything is counted.
    QTest::qWait(0);
    // The one call comes from Start.
    EXPECT_EQ(chooser.Calls.size(), 1u);
    EXPECT_EQ(Lines(started).size(), 1u);

    WriteFile(release, "");
    ASSERT_TRUE(ended.wait(WaitMs));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(form->IsRunning());
    EXPECT_TRUE(form->Button1->isEnabled());
    EXPECT_TRUE(form->Button2->isEnabled());
    EXPECT_TRUE(form->Button2->hasFocus());
    EXPECT_FALSE(form->ProgressLine->isVisible());
    EXPECT_EQ(Lines(started).size(), 1u);
    EXPECT_NE(form->View().Text().find("压包结果:"), std::string::npos);
}

// Holds the run after the first checked file until 取消, so that the cancel
// falls between files of the real check.
TEST_F(FormWorker, CancelStopsTheCheckAndTheReportSaysSoInRed) {
    // Atomic, because the run's thread sets it while the test's thread polls it.
    std::atomic<bool> paused{false};
    FormSeams seams;
    // Runs the real CheckAndPack on a copy of the request whose Progress passes each report on to
    // the original control, so the window still shows it, and then may wait.
    seams.Operation = [&paused](const CheckAndPackRequest& request) {
        CheckAndPackRequest held = request;
        held.Control.Progress = [&paused, request](const RunProgress& progress) {
            request.Control.Report(progress);
            // exchange returns the old value, so only the first report with a finished file gets
            // past this line and waits; later ones return at once.
            if (progress.FilesDone < 1 || paused.exchange(true)) return;
            // A limit of its own, so that a cancel that never arrives ends in a failed test
            // instead of a hanging one.
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!request.Control.Cancelled() && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        return CheckAndPack(held);
    };
    program.AddTool("rar");
    // Numbers 4 to 30 add 27 files to the three from SetUp. That makes the 30 which the progress
    // text shows and which PassCount must stay below.
    for (int i = 4; i <= 30; ++i)
        WriteFile(folder / ("考生" + std::to_string(i) + ".jpg"), MakeJpeg({390, 567}));
    Start(seams);
    QSignalSpy ended(form.get(), &TForm1::RunEnded);
    form->Button2->click();
    ASSERT_TRUE(QTest::qWaitFor([&paused] { return paused.load(); }, WaitMs));
    EXPECT_TRUE(QTest::qWaitFor(
        [this] {
            return form->ProgressLine->Text->text().contains(QStringLiteral(" / 30 个文件"));
        },
        WaitMs))
        << form->ProgressLine->Text->text().toStdString();

    QTest::mouseClick(form->ProgressLine->CancelButton, Qt::LeftButton);
    // The button goes grey at the click itself, while the run ends only later, when the check
    // notices the cancel.
    EXPECT_FALSE(form->ProgressLine->CancelButton->isEnabled());
    ASSERT_TRUE(ended.wait(WaitMs));

    EXPECT_LT(form->Session().PassCount, 30);  // the check stopped early
    const LastLine last = LastReportLine(*form);
    EXPECT_NE(last.Text.find("取消"), std::string::npos) << last.Text;
    EXPECT_TRUE(last.Red) << last.Text;
    // A cancelled run is reported as a failed pack, not as a third kind of outcome.
    EXPECT_NE(form->View().Text().find("压包失败！"), std::string::npos);
    EXPECT_EQ(form->View().Text().find("压包成功！"), std::string::npos);
    EXPECT_TRUE(Lines(started).empty());  // the archiver never ran
    EXPECT_FALSE(fs::exists(photos.Path() / "第一批.uif"));
    EXPECT_TRUE(box.Boxes.empty());  // the operator asked for it: no box
    EXPECT_TRUE(form->Button1->isEnabled());
    EXPECT_TRUE(form->Button2->isEnabled());
    EXPECT_FALSE(form->ProgressLine->isVisible());
}

TEST_F(FormWorker, ClosingDuringARunAsksAndYesCancelsWaitsAndCloses) {
    ArchiverSleeps("1");
    Start();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Queued before the close, which asks its question and needs the answer within the same call.
    question.Answers.push_back(true);
    form->Button2->click();
    ASSERT_TRUE(WaitForArchiver());
    const pid_t archiver = ArchiverPid();
    ASSERT_GT(archiver, 0);

    EXPECT_FALSE(form->close());  // not yet: first the run must end
    ASSERT_EQ(question.Questions.size(), 1u);
    EXPECT_EQ(question.Questions[0].Parent, form.get());
    EXPECT_EQ(question.Questions[0].Title, QStringLiteral("photopack"));
    EXPECT_TRUE(question.Questions[0].Text.contains(QStringLiteral("取消")));
    EXPECT_EQ(form->ProgressLine->Text->text(), QStringLiteral("正在取消…"));
    EXPECT_FALSE(form->close());  // asked once only while it stops
    EXPECT_EQ(question.Questions.size(), 1u);

    // Nothing in the test calls close again: the window remembers the yes and closes by itself
    // once the run has ended.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form->isVisible(); }, WaitMs));
    EXPECT_FALSE(form->IsRunning());
    // The window may not disappear before the archiver has ended and has been collected.
    EXPECT_FALSE(ProcessExists(archiver));
    EXPECT_TRUE(box.Boxes.empty());
}

TEST_F(FormWorker, AnErrorWhileClosingGoesToTheBoxAndTheRunGoesOn) {
    ArchiverWaitsForRelease();
    Start();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QSignalSpy ended(form.get(), &TForm1::RunEnded);
    form->Button2->click();
    ASSERT_TRUE(WaitForArchiver());

    // The throw happens inside the handling of the close event. It has to be caught there and
    // shown, because Qt does not support exceptions that leave an event handler.
    question.OnAsk = [] { throw std::runtime_error("无法显示问题"); };
    EXPECT_NO_THROW(form->close());
    ASSERT_EQ(box.Boxes.size(), 1u);
    // The box's text gains a period, because the last byte of "题" in UTF-8, 0x98, lies above that
    // of ".", 0x2E.
    EXPECT_EQ(box.Boxes[0].Text, QStringLiteral("无法显示问题."));
    EXPECT_TRUE(form->IsRunning());
    EXPECT_FALSE(form->ProgressLine->isHidden());

    // Removed before the run ends, so that a question asked later would not throw as well.
    question.OnAsk = nullptr;
    std::ofstream(release).put('\n');
    ASSERT_TRUE(ended.wait(WaitMs));
    EXPECT_NE(form->View().Text().find("压包结果:"), std::string::npos);
}

TEST_F(FormWorker, ClosingDuringARunAndAnsweringNoLetsTheRunGoOn) {
    // This archiver ends by itself after a second. The test releases nothing, so the run finishes
    // only if the answer no really left it alone.
    ArchiverSleeps("1");
    Start();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    question.Answers.push_back(false);
    QSignalSpy ended(form.get(), &TForm1::RunEnded);
    form->Button2->click();
    ASSERT_TRUE(WaitForArchiver());

    EXPECT_FALSE(form->close());
    EXPECT_EQ(question.Questions.size(), 1u);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->IsRunning());
    EXPECT_TRUE(form->ProgressLine->CancelButton->isEnabled());

    ASSERT_TRUE(ended.wait(WaitMs));
    EXPECT_TRUE(form->isVisible());
    EXPECT_NE(form->View().Text().find("压包结果:"), std::string::npos);
    // No trace of a cancel in the report, although the question about one had been asked.
    EXPECT_EQ(form->View().Text().find("取消"), std::string::npos);
    EXPECT_TRUE(form->close());  // no run: no question
    EXPECT_EQ(question.Questions.size(), 1u);
}

TEST_F(FormWorker, TheWindowGoingAwayDuringARunLeavesNoToolRunning) {
    ArchiverSleeps("1");
    Start();
    form->Button2->click();
    ASSERT_TRUE(WaitForArchiver());
    const pid_t archiver = ArchiverPid();
    ASSERT_GT(archiver, 0);
    // Destroys the window in the middle of the run. The next line looks for the process without
    // waiting, so the destructor itself must have stopped and collected the archiver before it
    // returned.
    form.reset();
    EXPECT_FALSE(ProcessExists(archiver));
    // A window that is being destroyed can no longer be kept open, so it asks nothing.
    EXPECT_TRUE(question.Questions.empty());
}

}  // namespace
}  // namespace qolt
