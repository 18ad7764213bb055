#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "window-text/BatchRun.h"
#include "window-text/BatchSummary.h"

class QLabel;
class QMenu;
class QTableWidget;

namespace qolt {

class ReportTextEdit;
class RichEditView;

// A batch's summary in the report's place: the tally, one row per site, and
// below them the report of the chosen row, as its single run wrote it.
class BatchPanel : public QWidget {
    Q_OBJECT

  public:
    explicit BatchPanel(QWidget* parent);
    ~BatchPanel() override;

    QLabel* Tally = nullptr;
    QTableWidget* Table = nullptr;
    ReportTextEdit* SiteReport = nullptr;

    // Shows the ended batch; the first row is chosen.
    void Show(BatchResult batch, std::string runLogPath);
    const BatchResult& Batch() const { return Shown; }
    // The chosen row's site report, in the view: its report, then the reason and notices.
    void ChooseRow(int row);
    std::string SiteReportText() const;
    // Sites not packed because of failures or warnings, for the fix.
    std::vector<std::string> FixableFolders() const;

  Q_SIGNALS:
    // The context menu of the table or of the site's report.
    void MenuWanted(QMenu& menu);

  private:
    void ShowMenu(QWidget* over, QPoint at);

    BatchResult Shown;
    std::string RunLogPath;
    std::unique_ptr<RichEditView> View;
};

}  // namespace qolt
