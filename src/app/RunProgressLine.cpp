/*
 * Shows one run at a time as a bar, a text and a cancel button. Each Begin variant sets up its own
 * state and ends in Begin, which draws and starts the timer; Update and the timer then redraw
 * through Refresh until End. Refresh picks the text by precedence: cancelling, then a batch, then
 * putting in place, then the plain estimate. Once ShowFilling has taken over the line, Refresh
 * leaves it alone until the next Begin.
 */
#include "RunProgressLine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <string>

#include "run-front/ProgressText.h"
#include "run-front/PutInPlaceProgress.h"

namespace qolt {
namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

RunProgressLine::RunProgressLine(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ProgressLine"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    Bar = new QProgressBar(this);
    Bar->setObjectName(QStringLiteral("ProgressBar"));
    Bar->setTextVisible(false);
    Bar->setFixedWidth(160);
    Text = new QLabel(this);
    Text->setObjectName(QStringLiteral("ProgressText"));
    Text->setTextFormat(Qt::PlainText);
    CancelButton = new QPushButton(QStringLiteral("取消"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setFixedSize(57, 23);
    CancelButton->setAutoDefault(true);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 4, 2);
    row->setSpacing(8);
    row->addWidget(Bar);
    row->addWidget(Text, 1);
    row->addWidget(CancelButton);

    Ticker = new QTimer(this);
    Ticker->setInterval(500);
    // Elapsed and remaining times change even when no progress arrives, so the line is redrawn
    // twice a second.
    connect(Ticker, &QTimer::timeout, this, [this] { Refresh(RunClock::now()); });
    hide();
}

void RunProgressLine::Begin(RunClock::time_point now, RunWork work) {
    Work = work;
    Estimate.Start(now, work);
    // End leaves both flags as they are, so they are cleared here, before Refresh reads them.
    Cancelling = false;
    Filling = false;
    CancelButton->setEnabled(true);
    Refresh(now);
    show();
    raise();
    Ticker->start();
}

void RunProgressLine::BeginBatch(RunClock::time_point now, const std::vector<BatchSite>& sites) {
    // Set before Begin, whose first Refresh already chooses its text by whether a batch exists.
    Batch.emplace(sites, now);
    Begin(now);
}

void RunProgressLine::BeginPutInPlace(RunClock::time_point now) {
    // An engaged but blank name marks this kind of run with no folder held so far; ShowHeldFolder
    // is ignored unless the optional is engaged.
    HeldFolder = QString();
    Begin(now);
}

void RunProgressLine::ShowHeldFolder(const QString& shownName) {
    if (!HeldFolder) return;
    HeldFolder = shownName;
    Refresh(RunClock::now());
}

void RunProgressLine::StartSite(size_t site, RunClock::time_point now) {
    if (!Batch) return;
    Batch->StartSite(site, now);
    Refresh(now);
}

void RunProgressLine::Update(const RunProgress& progress, RunClock::time_point now) {
    // Progress goes to one of the two only; during a batch the single-run estimate gets no
    // updates.
    if (Batch)
        Batch->Update(progress, now);
    else
        Estimate.Update(progress, now);
    Refresh(now);
}

void RunProgressLine::Refresh(RunClock::time_point now) {
    if (Filling) return;
    const RunProgress& progress = Estimate.Latest();
    const std::optional<int> permille =
        Batch ? Batch->Permille() : ProgressPermille(progress, Work);
    if (permille) {
        // Set again each time, since the busy bar below leaves the range at 0 to 0.
        Bar->setRange(0, 1000);
        Bar->setValue(*permille);
    } else {
        Bar->setRange(0, 0);  // a busy bar
    }
    // Stands after the bar is drawn, so the bar keeps moving while the text stays on the
    // cancelling message.
    if (Cancelling) {
        Text->setText(QString::fromUtf8(CancellingText));
        return;
    }
    if (Batch) {
        Text->setText(FromUtf8(Batch->Text(now)));
        return;
    }
    if (HeldFolder) {
        Text->setText(FromUtf8(
            PutInPlaceLineText(HeldFolder->toUtf8().toStdString(), Estimate.PhaseElapsed(now))));
        return;
    }
    Text->setText(FromUtf8(
        ProgressLineText(progress, Estimate.PhaseElapsed(now), Estimate.Remaining(now), Work)));
}

void RunProgressLine::ShowCancelling() {
    Cancelling = true;
    CancelButton->setEnabled(false);
    Refresh(RunClock::now());
}

void RunProgressLine::ShowFilling(size_t linesAdded, size_t lineCount) {
    Filling = true;
    // Nothing is left to cancel: the run has ended.
    CancelButton->setEnabled(false);
    Bar->setRange(0, 1000);
    // Divided as doubles, because whole numbers would give 0 until the last line: 30,000 of
    // 120,000 lines gives 250. An empty report counts as full, which also avoids dividing by zero.
    Bar->setValue(lineCount == 0 ? 1000
                                 : static_cast<int>(static_cast<double>(linesAdded) /
                                                    static_cast<double>(lineCount) * 1000.0));
    Text->setText(QString::fromUtf8(ReportFillText));
}

void RunProgressLine::End() {
    // A batch or held folder left set would make the next plain run draw the wrong text.
    Batch.reset();
    HeldFolder.reset();
    Ticker->stop();
    hide();
}

}  // namespace qolt
