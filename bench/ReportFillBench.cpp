// bench-report-fill WORK_DIR PHOTOPACK_CLI [ROUNDS]: the window's check of a
// folder of failures, from the click on 检查并压包 until the whole report is
// shown, side by side with photopack-cli checking the same folder, at 10,000
// and 100,000 entries. While the window runs, a zero-interval timer notes each
// turn of its event loop; the longest gap between two turns is printed too,
// and every event the window's thread handles is timed, so that the longest
// step is named. Run with QT_QPA_PLATFORM=offscreen. Prints, per size:
//   fill ENTRIES cli SECONDS window SECONDS gap MS p50 MS p90 MS slices N
// (medians of the rounds; gap is the longest of all rounds, p50 and p90 the
// median and the 90th percentile of each round's longest), then
//   slice ENTRIES lines MIN MEDIAN MAX ms MIN MEDIAN MAX
// over every slice of every round (a slice: one turn of the fill's timer), and
//   step ENTRIES MS KIND
// for the five longest single steps of all rounds, and
//   worst ENTRIES gap MS at MS step MS KIND untimed MS
// for the longest gap: when it began after the click, its longest step and the
// time in it outside any event.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QMetaEnum>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/ErrorBox.h"
#include "app/FolderChooser.h"
#include "app/QuestionBox.h"
#include "app/Unit1.h"

namespace {

namespace fs = std::filesystem;

struct Step {
    qint64 Start = 0;
    qint64 Length = 0;
    std::string Kind;
    // Lines the report view gained in this step.
    int Lines = 0;
};

// Times each event the window's thread delivers from its loop (not the ones
// sent from inside another), names it by its receiver and type, and notes how
// many lines the report gained in it.
class TimedApplication : public QApplication {
  public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (!Clock || Depth > 0) return QApplication::notify(receiver, event);
        ++Depth;
        const int linesBefore = Report ? Report->blockCount() : 0;
        const qint64 start = Clock->nsecsElapsed();
        const bool handled = QApplication::notify(receiver, event);
        const qint64 length = Clock->nsecsElapsed() - start;
        --Depth;
        const int lines = Report ? Report->blockCount() - linesBefore : 0;
        // Only what could matter: the probe's own turns and tiny steps are left out.
        if (length >= 1'000'000 || lines > 0)
            Steps.push_back({start, length, KindOf(receiver, event), lines});
        return handled;
    }

    const QElapsedTimer* Clock = nullptr;
    const QPlainTextEdit* Report = nullptr;
    std::vector<Step> Steps;

  private:
    static std::string KindOf(QObject* receiver, QEvent* event) {
        const char* type = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
        QString kind = QString::fromLatin1(receiver->metaObject()->className());
        if (!receiver->objectName().isEmpty())
            kind += QLatin1Char('(') + receiver->objectName() + QLatin1Char(')');
        kind += QLatin1Char(':') + (type ? QString::fromLatin1(type)
                                         : QString::number(static_cast<int>(event->type())));
        return kind.toStdString();
    }

    int Depth = 0;
};

class NoFolder : public qolt::FolderChooser {
  public:
    bool BrowseForFolder(const QString&, const QString&, QString&) override { return false; }
};

class PrintedErrors : public qolt::ErrorBox {
  public:
    void Show(const QString&, const QString& text) override {
        std::fprintf(stderr, "bench-report-fill: error box: %s\n", text.toUtf8().constData());
    }
};

// Declines the offer to fix that follows a report of failures.
class SayNo : public qolt::QuestionBox {
  public:
    bool Ask(QWidget*, const QString&, const QString&) override { return false; }
};

// A folder of tiny files that each fail the check by their extension.
fs::path MakeFolder(const fs::path& work, int entries) {
    const fs::path folder = work / ("fill" + std::to_string(entries));
    if (fs::exists(folder / "done")) return folder;
    fs::create_directories(folder);
    char name[32];
    for (int i = 0; i < entries; ++i) {
        std::snprintf(name, sizeof name, "考生%06d.txt", i);
        std::ofstream(folder / name) << 'x';
    }
    // Itself a failure entry, which is fine: it marks the folder complete.
    std::ofstream(folder / "done") << 'x';
    return folder;
}

double CliSeconds(const QString& cli, const fs::path& folder) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(cli, {QString::fromStdString(folder.string())});
    process.waitForFinished(-1);
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    process.readAllStandardOutput();
    return seconds;
}

struct WindowRound {
    double Seconds = 0;
    double LongestGapMs = 0;
    qint64 GapStart = 0;
    qint64 GapEnd = 0;
    std::vector<Step> Steps;
};

WindowRound WindowSeconds(TimedApplication& app, qolt::TForm1& form, const fs::path& folder) {
    form.Edit1->setText(QString::fromStdString(folder.string()));
    bool ended = false;
    const QMetaObject::Connection endedConnection =
        QObject::connect(&form, &qolt::TForm1::RunEnded, [&ended] { ended = true; });
    QElapsedTimer clock;
    QTimer probe;
    probe.setInterval(0);
    probe.setObjectName(QStringLiteral("probe"));
    qint64 lastTurn = 0;
    qint64 longest = 0;
    qint64 gapStart = 0;
    const auto turned = [&](qint64 now) {
        if (now - lastTurn > longest) {
            longest = now - lastTurn;
            gapStart = lastTurn;
        }
        lastTurn = now;
    };
    QObject::connect(&probe, &QTimer::timeout, [&] { turned(clock.nsecsElapsed()); });
    app.Steps.clear();
    app.Clock = &clock;
    clock.start();
    probe.start();
    form.Button2Click();
    if (!form.IsRunning() && !ended) {
        std::fprintf(stderr, "bench-report-fill: no run started\n");
        std::exit(1);
    }
    while (!ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QObject::disconnect(endedConnection);
    const qint64 total = clock.nsecsElapsed();
    app.Clock = nullptr;
    probe.stop();
    turned(total);
    return {static_cast<double>(total) / 1e9, static_cast<double>(longest) / 1e6, gapStart,
            gapStart + longest, std::move(app.Steps)};
}

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const size_t at = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

double Ms(qint64 nanoseconds) {
    return static_cast<double>(nanoseconds) / 1e6;
}

// The longest gap of the rounds taken apart: its longest step, and the time in
// it that no event accounts for (the loop itself, a wait for the thread).
void PrintWorst(int entries, const WindowRound& round) {
    const Step* longestStep = nullptr;
    qint64 inEvents = 0;
    for (const Step& step : round.Steps) {
        if (step.Start < round.GapStart || step.Start >= round.GapEnd) continue;
        inEvents += step.Length;
        if (!longestStep || step.Length > longestStep->Length) longestStep = &step;
    }
    std::printf("worst %d gap %.1f at %.1f step %.1f %s untimed %.1f\n", entries,
                round.LongestGapMs, Ms(round.GapStart), longestStep ? Ms(longestStep->Length) : 0.0,
                longestStep ? longestStep->Kind.c_str() : "none",
                Ms(round.GapEnd - round.GapStart - inEvents));
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    TimedApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench-report-fill WORK_DIR PHOTOPACK_CLI [ROUNDS]\n");
        return 2;
    }
    const fs::path work = argv[1];
    const QString cli = QString::fromLocal8Bit(argv[2]);
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;

    NoFolder chooser;
    PrintedErrors box;
    SayNo no;
    qolt::FormSeams seams;
    seams.Question = &no;
    qolt::TForm1 form(chooser, box, QOLT_OUT_DIR "/", QStringLiteral("photopack-bench"),
                      std::move(seams));
    form.show();
    QCoreApplication::processEvents();
    app.Report = form.findChild<QPlainTextEdit*>();

    for (const int entries : {10000, 100000}) {
        const fs::path folder = MakeFolder(work, entries);
        std::vector<double> cliTimes, windowTimes, gaps, sliceLines, sliceMs;
        std::vector<Step> steps;
        WindowRound worst;
        // Alternating, so that both see the same state of the caches.
        for (int round = 0; round < rounds; ++round) {
            cliTimes.push_back(CliSeconds(cli, folder));
            WindowRound w = WindowSeconds(app, form, folder);
            windowTimes.push_back(w.Seconds);
            gaps.push_back(w.LongestGapMs);
            for (const Step& step : w.Steps) {
                if (step.Lines > 0) {
                    sliceLines.push_back(step.Lines);
                    sliceMs.push_back(Ms(step.Length));
                }
                steps.push_back(step);
            }
            if (w.LongestGapMs >= worst.LongestGapMs) worst = std::move(w);
        }
        std::printf("fill %d cli %.3f window %.3f gap %.1f p50 %.1f p90 %.1f slices %zu\n",
                    entries + 1, Median(cliTimes), Median(windowTimes), worst.LongestGapMs,
                    Percentile(gaps, 0.5), Percentile(gaps, 0.9), sliceMs.size() / rounds);
        if (!sliceMs.empty())
            std::printf("slice %d lines %.0f %.0f %.0f ms %.1f %.1f %.1f\n", entries + 1,
                        Percentile(sliceLines, 0), Percentile(sliceLines, 0.5),
                        Percentile(sliceLines, 1), Percentile(sliceMs, 0), Percentile(sliceMs, 0.5),
                        Percentile(sliceMs, 1));
        std::sort(steps.begin(), steps.end(),
                  [](const Step& a, const Step& b) { return a.Length > b.Length; });
        for (size_t i = 0; i < std::min<size_t>(5, steps.size()); ++i)
            std::printf("step %d %.1f %s lines %d\n", entries + 1, Ms(steps[i].Length),
                        steps[i].Kind.c_str(), steps[i].Lines);
        PrintWorst(entries + 1, worst);
        std::fflush(stdout);
    }
    return 0;
}
