// The corrected photos put in the original's place after a fix: on the worker,
// since a rename may wait for another program that holds a folder open.
#include "FolderPicker.h"
#include "MainWindow.h"
#include "ReportCommands.h"
#include "fix/PutInPlace.h"

namespace qolt {

void MainWindow::StartPutInPlace(const std::string& folder, const std::string& corrected) {
    if (!Runs->StartPutInPlace(folder, corrected)) return;
    Placing = PutInPlaceProgress{};
    ShowRunning(true);
}

void MainWindow::PutInPlaceFinished() {
    ShowRunning(false);
    Placing.reset();
    Guarded(&MainWindow::ShowPutInPlaceResult);
    if (CloseWhenEnded && Form1) DestroyWindow(Form1);
}

void MainWindow::ShowPutInPlaceResult() {
    const PutInPlaceResult placed = Runs->TakePutInPlace();
    // Asked to stop: a refusal is not worth a box then, but photos left
    // half renamed always are.
    const bool stopped = CloseWhenEnded || Runs->CancelRequested();
    if (!placed.Done && (!placed.Undone || (!stopped && placed.Stop != PutInPlaceStop::Cancelled)))
        Box.Show(Form1, Title, PutInPlaceReason(placed, WindowSafeName));
    // The report shown was of the photos now kept aside.
    if (placed.Done) TakeFolder(placed.Folder);
    if (Seams.PutInPlaceEnded) Seams.PutInPlaceEnded();
    if (placed.Done && !stopped) Button2Click();
}

}  // namespace qolt
