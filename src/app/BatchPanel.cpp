/*
 * Builds and fills the summary of an ended batch: a tally line, a table of sites and the report of
 * the chosen one. Show stores the batch, fills the table and makes the first row current; the
 * table's signal then leads to ChooseRow, which writes that run's report through View. A table row
 * number is used directly as an index into Shown.Runs, so both must keep the same order.
 */
#include "BatchPanel.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

#include "ReportTextEdit.h"
#include "RichEditView.h"
#include "run-model/WriteReport.h"

namespace qolt {

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QColor ResultColour(bool packed) {
    const Rgb colour = PackedColour(packed);
    return QColor(colour.R, colour.G, colour.B);
}

// Counted from 0: columns 1 to 3 are right-aligned, and this one gets the packed or not packed
// colour. It has to follow the column order of BatchColumns and RowCells.
constexpr int ResultColumn = 4;

}  // namespace

BatchPanel::BatchPanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    Tally = new QLabel(this);
    Tally->setTextFormat(Qt::PlainText);
    layout->addWidget(Tally);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    Table = new QTableWidget(splitter);
    const std::vector<std::string> columns = BatchColumns();
    Table->setColumnCount(static_cast<int>(columns.size()));
    QStringList headings;
    for (const std::string& column : columns) headings << FromUtf8(column);
    Table->setHorizontalHeaderLabels(headings);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->verticalHeader()->setVisible(false);
    Table->horizontalHeader()->setStretchLastSection(true);
    Table->setWordWrap(false);
    Table->setContextMenuPolicy(Qt::CustomContextMenu);
    SiteReport = new ReportTextEdit(splitter);
    SiteReport->setReadOnly(true);
    SiteReport->setContextMenuPolicy(Qt::CustomContextMenu);
    splitter->addWidget(Table);
    splitter->addWidget(SiteReport);
    splitter->setSizes({110, 160});
    layout->addWidget(splitter, 1);
    // View works on SiteReport, so it is made after it. As a member it is also destroyed before
    // the QWidget base deletes its child widgets.
    View = std::make_unique<RichEditView>(*SiteReport);

    connect(Table, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { ChooseRow(row); });
    connect(Table, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { ShowMenu(Table->viewport(), at); });
    connect(SiteReport, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { ShowMenu(SiteReport->viewport(), at); });
    hide();
}

// Defined here because the unique_ptr needs RichEditView as a complete type to delete it.
BatchPanel::~BatchPanel() = default;

void BatchPanel::Show(BatchResult batch, std::string runLogPath) {
    // Stored before the table is touched, since a change of the current cell calls ChooseRow,
    // which reads Shown and RunLogPath.
    Shown = std::move(batch);
    RunLogPath = std::move(runLogPath);
    const BatchSummary summary = SummariseBatch(Shown);
    std::string tally = TallyText(summary);
    if (const std::string end = BatchEndText(summary); !end.empty()) tally += "　" + end;
    Tally->setText(FromUtf8(tally));
    // The empty style sheet takes away the red that an earlier batch with failures may have left.
    Tally->setStyleSheet(summary.Failed > 0 ? QStringLiteral("color: red;") : QString());

    // Removes the old cells but keeps the column headings set in the constructor.
    Table->clearContents();
    Table->setRowCount(static_cast<int>(summary.Rows.size()));
    for (int row = 0; row < static_cast<int>(summary.Rows.size()); ++row) {
        const BatchRow& data = summary.Rows[static_cast<size_t>(row)];
        const std::vector<std::string> cells = RowCells(data);
        for (int column = 0; column < static_cast<int>(cells.size()); ++column) {
            auto* item = new QTableWidgetItem(FromUtf8(cells[static_cast<size_t>(column)]));
            if (column > 0 && column < ResultColumn)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (column == ResultColumn) item->setForeground(ResultColour(data.Packed));
            // The table takes ownership of the item.
            Table->setItem(row, column, item);
        }
    }
    Table->resizeColumnsToContents();
    // A batch without rows selects nothing below, so the previous batch's report has to be cleared
    // here.
    View->Clear();
    show();
    raise();
    if (!summary.Rows.empty()) Table->setCurrentCell(0, 0);
}

void BatchPanel::ChooseRow(int row) {
    View->Clear();
    // Qt passes row -1 when no cell is current; the view then stays empty.
    if (row < 0 || row >= static_cast<int>(Shown.Runs.size())) return;
    WriteSiteReport(Shown.Runs[static_cast<size_t>(row)].Result, RunLogPath, *View);
}

std::string BatchPanel::SiteReportText() const {
    return View->Text();
}

std::vector<std::string> BatchPanel::FixableFolders() const {
    return FixableSites(Shown);
}

void BatchPanel::ShowMenu(QWidget* over, QPoint at) {
    QMenu menu(this);
    // The menu lives on this stack frame, so receivers must fill it during the emit, through a
    // direct connection. If none adds an action, no menu opens.
    Q_EMIT MenuWanted(menu);
    if (!menu.isEmpty()) menu.exec(over->mapToGlobal(at));
}

}  // namespace qolt
