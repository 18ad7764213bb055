// bench-report-fill WORK_DIR PHOTOPACK_CLI [ROUNDS]: the window's check of a
// folder of failures, from the click on 检查并压包 until the whole report is
// shown, side by side with photopack-cli checking the same folder, at 10,000
// and 100,000 entries. While the window runs, a zero-interval timer notes each
// turn of its event loop; the longest gap between two turns is printed too.
// Run with QT_QPA_PLATFORM=offscreen. Prints, per size:
//   fill ENTRIES cli SECONDS window SECONDS gap MILLISECONDS
// (medians of the rounds; the gap is the longest of all rounds).
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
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
};

WindowRound WindowSeconds(qolt::TForm1& form, const fs::path& folder) {
    form.Edit1->setText(QString::fromStdString(folder.string()));
    bool ended = false;
    const QMetaObject::Connection endedConnection =
        QObject::connect(&form, &qolt::TForm1::RunEnded, [&ended] { ended = true; });
    QElapsedTimer clock;
    QTimer probe;
    probe.setInterval(0);
    qint64 lastTurn = 0;
    qint64 longest = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastTurn);
        lastTurn = now;
    });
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
    probe.stop();
    longest = std::max(longest, total - lastTurn);
    return {static_cast<double>(total) / 1e9, static_cast<double>(longest) / 1e6};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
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

    for (const int entries : {10000, 100000}) {
        const fs::path folder = MakeFolder(work, entries);
        std::vector<double> cliTimes, windowTimes;
        double gap = 0;
        // Alternating, so that both see the same state of the caches.
        for (int round = 0; round < rounds; ++round) {
            cliTimes.push_back(CliSeconds(cli, folder));
            const WindowRound w = WindowSeconds(form, folder);
            windowTimes.push_back(w.Seconds);
            gap = std::max(gap, w.LongestGapMs);
        }
        std::printf("fill %d cli %.3f window %.3f gap %.1f\n", entries + 1, Median(cliTimes),
                    Median(windowTimes), gap);
        std::fflush(stdout);
    }
    return 0;
}
