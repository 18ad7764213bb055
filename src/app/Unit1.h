#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RunTask.h"
#include "run-front/BatchSites.h"
#include "run-front/FolderDrop.h"
#include "run-front/ReportFill.h"
#include "run-front/RunOutcomeText.h"
#include "run-front/ShownRun.h"
#include "run-model/CheckSession.h"
#include "run-model/PackOutcome.h"
#include "run-model/ReportEntries.h"

class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPushButton;
class QSettings;
class QTimer;

namespace Ui {
class Form1;
}

namespace qolt {

class BatchPanel;
class ErrorBox;
class FolderChooser;
class PackedBar;
class QuestionBox;
class ReportPhotos;
class ReportTextEdit;
class ReportView;
class RichEditView;
class RunProgressLine;
class SaveFileChooser;
class ScreenLayout;
class UrlOpener;

// What the window asks of its surroundings beyond the chooser and the error box.
// Each member may stay empty; the program's own is used then. Whatever is given
// must outlive the window.
struct FormSeams {
    // The close-during-a-run question, the offer to fix after a run that found
    // problems, and the offer to check the corrected copies.
    QuestionBox* Question = nullptr;
    const ScreenLayout* Screens = nullptr;   // where the window opens
    RunOperation Operation;                  // the run; CheckAndPack
    FixOperation Fix;                        // 修正照片…; FixPhotos
    QSettings* Settings = nullptr;           // the remembered folder; the user's settings
    std::string RunLogPath;                  // the open run log, named when a tool failed
    UrlOpener* Opener = nullptr;             // 打开所在文件夹; the desktop's
    SaveFileChooser* SaveChooser = nullptr;  // 保存报告…; Qt's save dialog
    // Whether a report lists something the fix could correct; AnyFixableImage.
    std::function<bool(const std::string& folder, const std::vector<ReportEntry>& entries)> Fixable;
};

// The main window. Construction loads the form and runs FormCreate; an error
// escaping FormCreate or a command is shown in the error box and the window
// carries on. The run itself goes on a worker thread; the window only paints.
class TForm1 : public QWidget {
    Q_OBJECT

  public:
    // programDirectory ends with the delimiter; the tools live in its "bin/".
    // The chooser and the box must outlive the window.
    TForm1(FolderChooser& chooser, ErrorBox& errorBox, std::string programDirectory,
           QString applicationTitle, FormSeams seams = {}, QWidget* parent = nullptr);
    // A run still going is cancelled and waited for.
    ~TForm1() override;

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    ReportTextEdit* RichEdit1 = nullptr;
    RunProgressLine* ProgressLine = nullptr;
    PackedBar* Packed = nullptr;
    ReportPhotos* Photos = nullptr;

    const CheckSession& Session() const { return Check; }
    ReportView& View();
    bool IsRunning() const;

    void FormCreate();
    // Creates the tools directory when missing and provisions each tool that is
    // missing from it; the first tool that cannot be provisioned throws.
    void ProvisionTools();
    void Button1Click();
    // Starts a run over the folder in Edit1 unless one is going.
    void Button2Click();
    // Asks the run to stop; its report then says it was cancelled.
    void CancelRun();

    // What the report's context menu offers now: Qt's own entries, then ours
    // where they apply. The caller owns the menu.
    std::unique_ptr<QMenu> ReportMenu();
    // After a run that found failures or warnings: corrected copies of the
    // folder's photos beside it, on the worker; at the end the summary and
    // the offer to check them.
    bool CanFix() const;
    void FixPhotosClick();
    // After a run that packed: the folder holding the archive, and its path.
    bool HasArchive() const;
    void OpenArchiveFolder();
    void CopyArchivePath();
    // After a run: the view's text as a UTF-8 file the operator names.
    bool HasReport() const;
    void SaveReport();

    // A folder of exam sites, chosen or dropped: asked once, then each site's
    // check-and-pack in name order on the worker, and the summary in the report's place.
    BatchPanel* Sites = nullptr;
    void StartBatch(std::vector<BatchSite> sites);
    bool HasBatch() const;
    void SaveBatchReport();
    void FixBatchSites();

  Q_SIGNALS:
    // A run has ended and its report is written.
    void RunEnded();
    // A fix has ended and its summary has been shown.
    void FixEnded();
    // Putting the corrected photos in the original's place has ended, its
    // refusal shown or the check of the folder started.
    void PutInPlaceEnded();
    // A batch has ended and its summary is shown; likewise the fixes of its sites.
    void BatchEnded();
    void BatchFixEnded();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    DropVerdict JudgeDropOf(const QMimeData& data) const;
    void ResetSession();
    void TakeFolder(const QString& folder);
    void ShowRunning(bool running);
    void Progressed(const RunProgress& progress);
    void Finished();
    // Takes the ended run's result and its report to add.
    void TakeResult();
    // Adds the next part of the report; the rest follows after the event loop has turned.
    void FillSome();
    // The report is in the view: what follows it, the box, the offer to fix.
    void EndRun();
    // The scan for something the fix could correct has ended after its run.
    void FixableScanned();
    // Takes the scan's answer and offers to fix when it says so.
    void OfferFixWhenFixable();
    void ShowOutcome();
    void OfferFix();
    void FixFinished();
    void ShowFixResult();
    void ShowPutInPlaceProgress(const PutInPlaceProgress& progress);
    void PutInPlaceFinished();
    void ShowPutInPlaceResult();
    // The report no longer stands for a run (a new one starts, a folder is chosen).
    void ForgetRun();
    void UpdateFoot();
    // Places the controls for the window's size.
    void ArrangeControls();
    // Runs a handler; an error it raises goes to the error box. Every slot and
    // event handler goes through here: no error may unwind through Qt.
    void Guarded(void (TForm1::*handler)());
    void Guarded(const std::function<void()>& handler);
    void ShowContextMenu(QPoint at);
    void CloseAsked(QCloseEvent* event);
    void TakeDrop(QDropEvent* event);
    void ShowError(const std::string& text);
    // Asks whether to run the sites of the folder in Edit1, when it is a parent of them.
    void OfferBatch();
    void BatchFinished();
    void ShowBatch();
    void BatchFixesFinished();
    void ShowBatchFixes();

    std::unique_ptr<Ui::Form1> Form;
    std::unique_ptr<RichEditView> Report;
    FolderChooser& Chooser;
    ErrorBox& Box;
    std::unique_ptr<QuestionBox> OwnQuestion;
    QuestionBox* Question;
    std::unique_ptr<QSettings> OwnSettings;
    QSettings* Settings;
    std::unique_ptr<UrlOpener> OwnOpener;
    UrlOpener* Opener;
    std::unique_ptr<SaveFileChooser> OwnSaveChooser;
    SaveFileChooser* SaveChooser;
    std::string ProgramDirectory;
    QString Title;
    std::string RunLogPath;
    CheckSession Check;
    // What the report in the view stands for.
    ShownRun LastRun;
    // The report of the run that ended, still being added to the view.
    ReportFill Fill;
    std::vector<ReportEntry> Entries;
    bool Filling = false;
    QTimer* FillTimer = nullptr;
    RunOutcomeText Outcome;
    // Whether the report lists anything the fix could correct, found beside the fill.
    std::function<bool(const std::string&, const std::vector<ReportEntry>&)> Fixable;
    std::optional<QFuture<bool>> FixableScan;
    // Notes the end of a scan that outlasted the fill.
    QFutureWatcher<bool>* FixableWait = nullptr;
    // Counts the reports forgotten, so that a late scan knows whether its own still shows.
    size_t ForgottenRuns = 0;
    size_t ScannedRun = 0;
    bool CloseWhenEnded = false;
    bool Closing = false;
    bool RefocusCheck = false;
    std::vector<BatchSite> BatchSites;
    // Last, so that a run still going ends before anything it reports to is gone.
    std::unique_ptr<RunTask> Task;
};

}  // namespace qolt
