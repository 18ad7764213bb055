// The window's batch of exam sites: the question, the run of every site on the
// worker under one progress line, the summary in the report's place, and what
// its context menu offers.
#include "MainWindow.h"

#include <richedit.h>
#include <windowsx.h>

#include <utility>

#include "BatchView.h"
#include "EntryPhotos.h"
#include "FolderPicker.h"
#include "ReportCommands.h"
#include "RichEditReportView.h"
#include "fix/FixSummary.h"
#include "fix/ReportFile.h"
#include "packer/ArchivePassword.h"
#include "platform/Path.h"
#include "resource.h"
#include "window-text/BatchSites.h"
#include "window-text/BatchSummary.h"

namespace qolt {

void MainWindow::OfferBatch(const std::string& folder) {
    OfferSites(FindSites(folder));
}

// Does nothing while a run is going or when no site was found, so the question is put only when a
// batch could start. A refusal leaves the window as it was.
void MainWindow::OfferSites(std::vector<BatchSite> sites) {
    if (IsRunning() || sites.empty()) return;
    if (!Seams.Question->Ask(Form1, Title, BatchQuestionText(sites.size()))) return;
    StartBatch(std::move(sites));
}

void MainWindow::StartBatch(std::vector<BatchSite> sites) {
    // Tested again because this follows a question: a message box keeps handling messages while it
    // is open, so the state may have changed since OfferSites looked.
    if (IsRunning() || sites.empty()) return;
    ForgetBatch();
    Report->Clear();
    ResetSession(Check);
    LastRun = ShownRun{};
    ShowPacked(false);
    Photos->Forget();
    // Before any tool can show the password to other local users.
    if (PasswordOnCommandLineWanted(ProgramDirectory))
        Box.Show(Form1, Title, PasswordOnCommandLineNotice());
    BatchRequest request;
    // Copied rather than moved, since BatchLine below needs the same list.
    request.Sites = sites;
    request.ProgramDir = ProgramDirectory;
    request.Operation = Seams.Operation;
    Batching = true;
    BatchLine.emplace(sites, RunClock::now());
    BatchNewest.Reset();
    // The worker gets its own copy of the handle and so never reads Form1, which belongs to the
    // window's thread.
    HWND target = Form1;
    StartWorker(RunWork::CheckAndPack,
                [this, target, request = std::move(request)](const RunControl& control) mutable {
                    request.Cancel = control.Cancel;
                    request.Progress = [this, target](const BatchProgress& progress) {
                        // Posting does not wait for the window, so painting can't hold up the
                        // batch. No message goes out when Post returns false.
                        if (BatchNewest.Post(progress)) PostMessageW(target, ProgressMessage, 0, 0);
                    };
                    BatchResult batch = RunBatch(request);
                    // Locked only for handing over the result; holding Guard during RunBatch would
                    // block the window's thread for the whole batch.
                    std::lock_guard lock(Guard);
                    BatchDone = std::move(batch);
                });
}

// Both the batch and the later fixing of its sites end here, and Work tells them apart. Guarded
// sends an error to the error box, so the callback and a pending close still follow.
void MainWindow::BatchFinished() {
    Batching = false;
    BatchLine.reset();
    ShowRunning(false);
    if (Work == RunWork::Fix) {
        Guarded(&MainWindow::ShowBatchFixes);
        if (Seams.BatchFixEnded) Seams.BatchFixEnded();
    } else {
        Guarded(&MainWindow::ShowBatch);
        if (Seams.BatchEnded) Seams.BatchEnded();
    }
    if (CloseWhenEnded && Form1) DestroyWindow(Form1);
}

void MainWindow::ShowBatch() {
    std::optional<BatchResult> taken;
    std::exception_ptr error;
    {
        std::lock_guard lock(Guard);
        taken = std::exchange(BatchDone, std::nullopt);
        error = Error;
    }
    // Must come before taken is dereferenced: a worker that threw before storing BatchDone leaves
    // it empty.
    if (error) std::rethrow_exception(error);
    // Copied out first, because the next use of taken moves the result into the view.
    const std::string stop = taken->StopReason;
    ShowWindow(RichEdit1, SW_HIDE);
    Batch->Show(std::move(*taken), Seams.RunLogPath);
    // The report the focus was in has gone: the list takes it.
    if (GetFocus() == RichEdit1 || !GetFocus()) SetFocus(Batch->Sites);
    if (!stop.empty() && !CloseWhenEnded) Box.Show(Form1, Title, WindowSafeName(stop));
}

void MainWindow::ForgetBatch() {
    if (!Batch->IsShown()) return;
    Batch->Hide();
    ShowWindow(RichEdit1, SW_SHOW);
}

bool MainWindow::HasBatch() const {
    return Batch->IsShown() && !IsRunning();
}

HMENU MainWindow::MakeBatchMenu(HWND control) const {
    BatchMenuState state;
    state.OverReport = control == Batch->SiteReport;
    CHARRANGE selection{};
    SendMessageW(Batch->SiteReport, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    // Equal ends are just a caret: 5 to 5 is no selection, 5 to 9 is four characters.
    state.HasSelection = selection.cpMax > selection.cpMin;
    state.CanSave = HasBatch() && !Batch->Batch().Runs.empty();
    // Resting on CanSave means the sites are not searched during a run or for a batch without any.
    state.CanFix = state.CanSave && !FixableSites(Batch->Batch()).empty();
    return BuildBatchMenu(state);
}

void MainWindow::ShowBatchMenu(HWND control, LPARAM at) {
    // These macros keep the sign, which a monitor left of the primary one needs: a low word of
    // 0xFF38 is x = -200, not 65336.
    POINT point{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    if (point.x == -1 && point.y == -1) {  // from the keyboard: at the control's top left corner
        point = {0, 0};
        ClientToScreen(control, &point);
    }
    HMENU menu = MakeBatchMenu(control);
    // Without TPM_RETURNCMD the choice reaches Form1 as a WM_COMMAND message, so the menu can be
    // destroyed straight afterwards.
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, Form1,
                   nullptr);
    DestroyMenu(menu);
}

bool MainWindow::BatchCommand(int id) {
    switch (id) {
        case IDM_BATCHCOPY:
            SendMessageW(Batch->SiteReport, WM_COPY, 0, 0);
            return true;
        case IDM_BATCHSELECTALL:
            SendMessageW(Batch->SiteReport, EM_SETSEL, 0, -1);
            return true;
        case IDM_BATCHFIX:
            Guarded(&MainWindow::FixBatchSites);
            return true;
        case IDM_BATCHSAVE:
            Guarded(&MainWindow::SaveBatchReport);
            return true;
    }
    return false;
}

void MainWindow::SaveBatchReport() {
    if (!HasBatch() || Batch->Batch().Runs.empty()) return;
    const BatchResult& batch = Batch->Batch();
    const std::optional<std::string> path =
        Seams.ChooseSavePath(Form1, BatchReportSuggestion(batch));
    if (!path) return;
    // The next check of that site would count the report as a photo that fails.
    for (const SiteRun& run : batch.Runs)
        if (IsInFolder(*path, WithoutTrailingSlashes(run.Site.Folder))) {
            Box.Show(Form1, Title,
                     "报告不能保存在照片文件夹中：下次检查会把它当作不合格的照片。"
                     "请选择别的文件夹。");
            return;
        }
    const std::string error = SaveReportFile(*path, BatchReportFileText(batch, Seams.RunLogPath));
    if (!error.empty()) Box.Show(Form1, Title, error + "：" + WindowSafeName(*path));
}

void MainWindow::FixBatchSites() {
    if (!HasBatch()) return;
    // Collected on the window's thread, so the worker needs only this list and not the view.
    std::vector<std::string> folders = FixableSites(Batch->Batch());
    if (folders.empty()) return;
    SiteFixes.clear();
    Batching = true;
    StartWorker(RunWork::Fix, [this, folders = std::move(folders)](const RunControl& control) {
        for (const std::string& folder : folders) {
            // Cancelling keeps the results already stored: if it comes during the second of three
            // folders, the third is never started.
            if (control.Cancelled()) break;
            FixRequest request;
            request.Folder = folder;
            request.Control = control;
            FixResult fixed = Seams.Fix(request);
            std::lock_guard lock(Guard);
            SiteFixes.push_back(std::move(fixed));
        }
    });
    // The summary stays; the report that would take the focus is hidden.
    SetFocus(Batch->Sites);
}

void MainWindow::ShowBatchFixes() {
    std::vector<FixResult> fixes;
    std::exception_ptr error;
    {
        std::lock_guard lock(Guard);
        fixes = std::exchange(SiteFixes, {});
        error = Error;
    }
    if (error) std::rethrow_exception(error);
    if (CloseWhenEnded) return;
    std::string text;
    for (const FixResult& fix : fixes) {
        if (fix.Cancelled) continue;
        if (!text.empty()) text += "\n";
        // Summaries "A\n" and "B\n" join as "A\n\nB\n", a blank line between them; the loop below
        // then trims the end to "A\n\nB".
        text += FixSummaryText(fix, WindowSafeName);
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // Text stays empty when every fix was cancelled, and then no box appears.
    if (!text.empty()) Box.Show(Form1, Title, text);
}

}  // namespace qolt
