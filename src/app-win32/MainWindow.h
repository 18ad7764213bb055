#pragma once

#include <windows.h>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fix/FixPhotos.h"
#include "packer/CheckAndPack.h"
#include "run-front/BatchProgressState.h"
#include "run-front/BatchRun.h"
#include "run-front/PutInPlaceProgress.h"
#include "run-front/ReportFill.h"
#include "run-front/RunEstimate.h"
#include "run-front/RunOutcomeText.h"
#include "run-front/RunWork.h"
#include "run-front/ShownRun.h"
#include "run-front/WindowPlacement.h"
#include "run-front/WindowRuns.h"
#include "run-model/CheckSession.h"
#include "run-model/ReportEntries.h"
#include "run-model/RunControl.h"

namespace qolt {

class BatchView;
class ErrorBox;
class FolderPicker;
class EntryPhotos;
class PackedBar;
class PhotoPopup;
class QuestionBox;
class RichEditReportView;

// What the window asks of its surroundings; empty members take the program's own.
struct WindowSeams {
    RunOperation Operation;  // CheckAndPack
    std::string RunLogPath;  // named in the reason when a tool failed
    // Called on the window's thread once a run's report is written and it is
    // known whether the fix could correct something it lists.
    std::function<void()> RunEnded;
    FixOperation Fix;  // FixPhotos
    // Called on the window's thread once a fix's summary has been answered.
    std::function<void()> FixEnded;
    // Called on the window's thread once putting the corrected photos in the
    // original's place has ended, its refusal shown, before its check starts.
    std::function<void()> PutInPlaceEnded;
    // Called on the window's thread once a batch's summary is shown, and once
    // the fixes of its sites have ended.
    std::function<void()> BatchEnded;
    std::function<void()> BatchFixEnded;
    // The save dialog: the path chosen for the report, none when cancelled.
    std::function<std::optional<std::string>(HWND owner, const std::string& suggested)>
        ChooseSavePath;
    // Whether a report lists something the fix could correct; AnyFixableImage.
    std::function<bool(const std::string& folder, const std::vector<ReportEntry>& entries)> Fixable;
    // Shows a folder in Explorer: 0, or the system's error when it cannot.
    std::function<DWORD(const std::string& folder)> OpenFolder;
    QuestionBox* Question = nullptr;  // MessageQuestionBox
    // Where the last chosen folder is kept, under HKEY_CURRENT_USER.
    std::wstring SettingsKey = L"Software\\photopack";
    std::function<std::string()> Home;  // HomeFolder
    // The monitors' work areas and the pointer, in physical pixels.
    std::function<std::vector<PlaceRect>()> WorkAreas;
    std::function<PlacePoint()> Pointer;
};

// The main window, Form1, as a modeless dialog from the IDD_FORM1 resource. Its
// creation runs FormCreate; an error escaping FormCreate or a command goes to
// the error box and the window carries on. A run goes on a worker thread; the
// window's thread only paints and writes the report.
class MainWindow {
  public:
    // programDirectory ends with "\"; the tools live in its "bin\". module holds
    // the dialog and the tool resources. The picker and the box must outlive the window.
    MainWindow(HINSTANCE module, FolderPicker& picker, ErrorBox& box, std::string programDirectory,
               std::wstring title, WindowSeams seams = {});
    // A run still going is cancelled and waited for.
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND Form1 = nullptr;
    HWND Label1 = nullptr;
    HWND Edit1 = nullptr;
    HWND Button1 = nullptr;
    HWND Button2 = nullptr;
    HWND RichEdit1 = nullptr;
    HWND ProgressBar = nullptr;
    HWND ProgressLine = nullptr;
    HWND CancelButton = nullptr;

    const CheckSession& Session() const { return Check; }
    RichEditReportView& View() { return *Report; }
    PackedBar& Packed() { return *Bar; }
    const PhotoPopup& Preview() const { return *Popup; }
    const BatchView& Summary() const { return *Batch; }
    bool IsRunning() const { return (Runs && Runs->IsRunning()) || Filling; }

    void FormCreate();
    void ProvisionTools();
    void Button1Click();
    void Button2Click();
    void CancelRun();
    // The folder a drop of paths offers, as WM_DROPFILES hands them over.
    void DropPaths(const std::vector<std::string>& paths);

    // After a run: what the report's menu and the offer act on.
    bool HasReport() const;
    bool CanFix() const;
    bool HasArchive() const;
    // The report's context menu as it would open now; the caller destroys it.
    // Its items send their commands (IDM_*) to the window.
    HMENU MakeReportMenu() const;
    void FixPhotosClick();
    void SaveReport();
    void OpenArchiveFolder();
    void CopyArchivePath();

    // After a batch: what the summary's menu acts on.
    bool HasBatch() const;
    // The summary's context menu over control as it would open now; the caller destroys it.
    HMENU MakeBatchMenu(HWND control) const;
    void SaveBatchReport();
    // Each site that failed, into its own <site>_修正.
    void FixBatchSites();

  private:
    // Posted by the worker when its newest progress waits to be shown.
    static constexpr UINT ProgressMessage = WM_APP + 1;

    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Initialise(HWND dialog);
    // The fonts at the window's dpi, then Arrange.
    void Layout();
    void Arrange();
    void Place();
    void AskToClose();
    void TakeFolder(const std::string& folder);
    void ShowRunning(bool running);
    void RefreshProgress();
    void ShowProgress();
    void Finished();
    void TakeResult();
    // Adds the next part of the report; a timer brings the rest after the queue has turned.
    void FillSome();
    void EndRun();
    // Once the scan for photos the fix could correct has ended: the offer to fix.
    void OfferFixWhenScanned();
    void ShowOutcome();
    void OfferFix();
    void ShowFixResult();
    // The corrected photos into folder's place on the worker, then the check.
    void StartPutInPlace(const std::string& folder, const std::string& corrected);
    void PutInPlaceFinished();
    void ShowPutInPlaceResult();
    void ShowReportMenu(LPARAM at);
    void ShowPacked(bool shown);
    // A folder of exam sites, or several folders dropped at once: asked once,
    // then each site is checked and packed in name order and the summary takes
    // the report's place.
    void OfferBatch(const std::string& folder);
    void OfferSites(std::vector<BatchSite> sites);
    void StartBatch(std::vector<BatchSite> sites);
    void BatchFinished();
    void ShowBatch();
    void ShowBatchFixes();
    void ForgetBatch();
    void ShowBatchMenu(HWND control, LPARAM at);
    // The summary's menu commands; false for any other.
    bool BatchCommand(int id);
    void Guarded(void (MainWindow::*handler)());
    void Guarded(const std::function<void()>& handler);
    ReportActions Actions() const;

    HINSTANCE Module;
    FolderPicker& Picker;
    ErrorBox& Box;
    std::string ProgramDirectory;
    std::wstring Title;
    WindowSeams Seams;
    std::unique_ptr<RichEditReportView> Report;
    std::unique_ptr<PackedBar> Bar;
    std::unique_ptr<PhotoPopup> Popup;
    std::unique_ptr<EntryPhotos> Photos;
    std::unique_ptr<BatchView> Batch;
    CheckSession Check;
    HFONT FormFont = nullptr;
    HFONT ViewFont = nullptr;
    PlaceSize Smallest;  // the window's at its dpi, frame included
    // The report of the run that ended, still being added to the view, and its entries.
    ReportFill Fill;
    std::vector<ReportEntry> Entries;
    bool Filling = false;
    // Whether the report lists anything the fix could correct, found beside the fill.
    std::future<bool> FixableScan;
    // Scans of earlier runs still reading: kept, not waited for, until they end.
    std::vector<std::future<bool>> EarlierScans;
    RunOutcomeText Outcome;
    bool CloseWhenEnded = false;
    bool AskingToClose = false;
    RunEstimate Estimate;
    bool BarIsBusy = false;
    std::unique_ptr<QuestionBox> OwnQuestion;
    // The last check's report, as the menu and the offer need it.
    ShownRun LastRun;

    // A batch's progress line, while the worker runs one.
    std::optional<BatchProgressState> BatchLine;
    // Where putting the corrected photos in place stands, while the worker does it.
    std::optional<PutInPlaceProgress> Placing;

    // Made with the dialog, whose messages wake the window; last, so that a run
    // still going ends before anything it reports to is gone.
    std::unique_ptr<WindowRuns> Runs;
};

}  // namespace qolt
