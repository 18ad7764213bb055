// bench-report-view [--benchmark_...]: the report of a 10,000-entry failure block
// written into the window's own view, against adding the same text uncoloured.
// Run with QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QString>
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "FailureReport.h"
#include "RatioReporter.h"
#include "app/ErrorBox.h"
#include "app/FolderChooser.h"
#include "app/Unit1.h"
#include "run-model/WriteReport.h"

namespace {

constexpr int ReportEntries = 10000;

class NoFolder : public qolt::FolderChooser {
  public:
    bool BrowseForFolder(const QString&, const QString&, QString&) override { return false; }
};

class PrintedErrors : public qolt::ErrorBox {
  public:
    void Show(const QString&, const QString& text) override {
        std::fprintf(stderr, "bench-report-view: error box: %s\n", text.toUtf8().constData());
    }
};

// The clearing is the previous run's business; the time counted ends once the
// window has laid out and painted what was added.
template <typename Fill>
void TimeFills(benchmark::State& state, qolt::TForm1& form, Fill fill) {
    for (auto _ : state) {
        state.PauseTiming();
        form.View().Clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        fill(form.View());
        QCoreApplication::processEvents();
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

    NoFolder chooser;
    PrintedErrors box;
    // The build's program directory already holds bin/rar and bin/unrar, so
    // the window's start-up provisions nothing.
    qolt::TForm1 form(chooser, box, QOLT_OUT_DIR "/", QStringLiteral("photopack-bench"));
    form.show();
    QCoreApplication::processEvents();

    const qolt::CheckSession session = qolt::bench::MakeFailureSession(ReportEntries);
    const qolt::PackOutcome outcome;
    const auto lines = qolt::bench::ReportLines(session, outcome);

    benchmark::RegisterBenchmark("WriteReport/RichEditView",
                                 [&](benchmark::State& state) {
                                     TimeFills(state, form, [&](qolt::ReportView& view) {
                                         qolt::WriteReport(session, outcome, view);
                                     });
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("FillUncoloured/RichEditView",
                                 [&](benchmark::State& state) {
                                     TimeFills(state, form, [&](qolt::ReportView& view) {
                                         for (const auto& line : lines) view.AddLine(line);
                                     });
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

    return qolt::bench::RunWithRatios(
        {{"WriteReport/RichEditView", "FillUncoloured/RichEditView"}});
}
