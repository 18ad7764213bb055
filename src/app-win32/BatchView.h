#pragma once

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <string>

#include "window-text/BatchRun.h"
#include "window-text/BatchSummary.h"

namespace qolt {

class RichEditReportView;

// What the summary's context menu offers at a given moment.
struct BatchMenuState {
    bool OverReport = false;  // over the chosen site's report: 复制 and 全选 too
    bool HasSelection = false;
    bool CanFix = false;
    bool CanSave = false;  // not while a fix of the sites runs
};

// [复制, 全选,] 修正照片… and 保存报告… as the state allows, with the IDM_BATCH* commands.
HMENU BuildBatchMenu(const BatchMenuState& state);

// A batch's summary in the report's place: the tally, a list of the sites (one
// row each: site, photos, failures, warnings, the result in the report's colour,
// the archive's path), and below it the chosen row's report, byte for byte its
// single run's. The controls are the dialog's own children, stacked below
// `above`; the dialog hands their notifications on.
class BatchView {
  public:
    BatchView(HWND dialog, HWND above);
    ~BatchView();
    BatchView(const BatchView&) = delete;
    BatchView& operator=(const BatchView&) = delete;

    HWND Tally = nullptr;
    HWND Sites = nullptr;       // a report-style ListView
    HWND SiteReport = nullptr;  // a read-only RichEdit

    // The list and tally in the form's font, the site's report in the report's.
    void SetFonts(HFONT formFont, HFONT viewFont);
    // Fills area (dialog client pixels, the report's place) at the dialog's dpi.
    void Arrange(const RECT& area, UINT dpi);
    // Shows the ended batch, the first row chosen.
    void Show(BatchResult batch, std::string runLogPath);
    void Hide();
    bool IsShown() const { return Shown; }
    bool Holds(HWND control) const { return control == Sites || control == SiteReport; }

    const BatchResult& Batch() const { return Ended; }
    // -1 when none is.
    int ChosenRow() const { return Chosen; }
    void ChooseRow(int row);
    const RichEditReportView& Report() const { return *View; }

    // WM_NOTIFY from the list: true when handled, with the dialog's result.
    bool Notify(NMHDR& header, LRESULT& result);
    // WM_CTLCOLORSTATIC: the tally's brush (red text when a site failed), or null.
    HBRUSH ColourStatic(HDC dc, HWND control) const;

  private:
    LRESULT CustomDraw(NMLVCUSTOMDRAW& draw) const;
    void FitColumns();

    BatchResult Ended;
    BatchSummary Summary;
    std::string RunLogPath;
    std::unique_ptr<RichEditReportView> View;
    bool Shown = false;
    int Chosen = -1;
    UINT Dpi = 96;
    HFONT ListFont = nullptr;
};

}  // namespace qolt
