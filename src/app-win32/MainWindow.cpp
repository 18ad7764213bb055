#include "MainWindow.h"

#include <commctrl.h>
#include <richedit.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <stdexcept>
#include <utility>

#include "AfterFix.h"
#include "BatchView.h"
#include "EntryPhotos.h"
#include "FolderOpening.h"
#include "FolderPicker.h"
#include "FormGeometry.h"
#include "KeepEscapeFromClosing.h"
#include "LastFolder.h"
#include "MenuKeys.h"
#include "PackedBar.h"
#include "PhotoPopup.h"
#include "ReportCommands.h"
#include "RichEditReportView.h"
#include "ToolProvisioning.h"
#include "fix/ReportFile.h"
#include "packer/ArchivePassword.h"
#include "platform/Path.h"
#include "platform/WidePath_win.h"
#include "resource.h"
#include "run-front/BrowseStart.h"
#include "run-front/ErrorBoxText.h"
#include "run-front/FixOfferText.h"
#include "run-front/FixableImages.h"
#include "run-front/FolderDrop.h"
#include "run-front/ProgressText.h"
#include "run-front/RunOutcomeText.h"
#include "run-front/WindowTexts.h"
#include "run-model/ReportEntries.h"
#include "run-model/WriteReport.h"

namespace qolt {
namespace {

constexpr UINT EndedMessage = WM_APP + 2;
constexpr UINT_PTR ProgressTimer = 1;
constexpr UINT ProgressTimerMilliseconds = 500;
// A large report goes into the view in slices, the message queue turning in between
// (a timer, not a posted message, so that painting and input are not starved).
constexpr UINT_PTR FillTimer = 2;
// Looks again for the end of the scan for photos the fix could correct.
constexpr UINT_PTR FixableTimer = 3;
constexpr UINT FixableTimerMilliseconds = 50;

constexpr int FormFontPixels = 11;
constexpr int ViewFontPixels = 13;
// What the report keeps free of text while the bar stands over its foot.
constexpr int FootReserve = 30;

HFONT MakeFont(int pixels, UINT dpi) {
    return CreateFontW(-MulDiv(pixels, static_cast<int>(dpi), 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                       FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Microsoft YaHei");
}

std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::vector<PlaceRect> MonitorWorkAreas() {
    std::vector<PlaceRect> areas;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, RECT*, LPARAM data) -> BOOL {
            MONITORINFO info{};
            info.cbSize = sizeof info;
            if (GetMonitorInfoW(monitor, &info)) {
                const RECT& r = info.rcWork;
                reinterpret_cast<std::vector<PlaceRect>*>(data)->push_back(
                    {r.left, r.top, r.right - r.left, r.bottom - r.top});
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&areas));
    return areas;
}

PlacePoint PointerPosition() {
    POINT at{};
    GetCursorPos(&at);
    return {at.x, at.y};
}

}  // namespace

MainWindow::MainWindow(HINSTANCE module, FolderPicker& picker, ErrorBox& box,
                       std::string programDirectory, std::wstring title, WindowSeams seams)
    : Module(module),
      Picker(picker),
      Box(box),
      ProgramDirectory(std::move(programDirectory)),
      Title(std::move(title)),
      Seams(std::move(seams)) {
    if (!Seams.ChooseSavePath) Seams.ChooseSavePath = ChooseReportSavePath;
    if (!Seams.OpenFolder) Seams.OpenFolder = OpenFolderInExplorer;
    if (!Seams.Question) {
        OwnQuestion = std::make_unique<MessageQuestionBox>();
        Seams.Question = OwnQuestion.get();
    }
    if (!Seams.Home) Seams.Home = HomeFolder;
    if (!Seams.WorkAreas) Seams.WorkAreas = MonitorWorkAreas;
    if (!Seams.Pointer) Seams.Pointer = PointerPosition;
    // The progress bar's window class.
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    if (!CreateDialogParamW(Module, MAKEINTRESOURCEW(IDD_FORM1), nullptr, DialogProc,
                            reinterpret_cast<LPARAM>(this)))
        throw std::runtime_error("The main window cannot be created (is MSFTEDIT.DLL loaded?)");
}

MainWindow::~MainWindow() {
    Runs.reset();
    // Before the control they watch.
    Photos.reset();
    Popup.reset();
    if (Form1) {
        SetWindowLongPtrW(Form1, DWLP_USER, 0);
        DestroyWindow(Form1);
    }
    if (FormFont) DeleteObject(FormFont);
    if (ViewFont) DeleteObject(ViewFont);
}

INT_PTR CALLBACK MainWindow::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // No error may unwind through the system's dialog code.
    if (message == WM_INITDIALOG) {
        auto* window = reinterpret_cast<MainWindow*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        window->Guarded([&] { window->Initialise(dialog); });
        return FALSE;
    }
    auto* window = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!window) return FALSE;
    INT_PTR handled = FALSE;
    window->Guarded([&] { handled = window->Handle(message, wParam, lParam); });
    return handled;
}

void MainWindow::Initialise(HWND dialog) {
    Form1 = dialog;
    Label1 = GetDlgItem(dialog, IDC_LABEL1);
    Edit1 = GetDlgItem(dialog, IDC_EDIT1);
    Button1 = GetDlgItem(dialog, IDC_BUTTON1);
    Button2 = GetDlgItem(dialog, IDC_BUTTON2);
    RichEdit1 = GetDlgItem(dialog, IDC_RICHEDIT1);
    ProgressBar = GetDlgItem(dialog, IDC_PROGRESSBAR);
    ProgressLine = GetDlgItem(dialog, IDC_PROGRESS);
    CancelButton = GetDlgItem(dialog, IDC_CANCEL);
    Runs = std::make_unique<WindowRuns>(
        Seams.Operation, Seams.Fix,
        WorkerWakes{[dialog] { PostMessageW(dialog, ProgressMessage, 0, 0); },
                    [dialog] { PostMessageW(dialog, EndedMessage, 0, 0); }});
    SetWindowTextW(dialog, L"检查并压缩批量导入的相片");
    for (WPARAM size : {ICON_BIG, ICON_SMALL}) {
        const int pixels = GetSystemMetrics(size == ICON_BIG ? SM_CXICON : SM_CXSMICON);
        SendMessageW(dialog, WM_SETICON, size,
                     reinterpret_cast<LPARAM>(LoadImageW(Module, MAKEINTRESOURCEW(IDI_PHOTOPACK),
                                                         IMAGE_ICON, pixels, pixels, LR_SHARED)));
    }
    SendMessageW(ProgressBar, PBM_SETRANGE32, 0, 1000);
    // The dialog stacks its controls in template order, the report over the
    // progress line; a click must reach the line, so it goes just below the buttons.
    HWND above = Button2;
    for (HWND control : {ProgressBar, ProgressLine, CancelButton}) {
        SetWindowPos(control, above, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        above = control;
    }
    KeepEscapeFromClosing(RichEdit1);
    OpenMenuFromKeyboard(RichEdit1);
    Bar = std::make_unique<PackedBar>(dialog);
    Batch = std::make_unique<BatchView>(dialog, CancelButton);
    Place();
    Layout();
    DragAcceptFiles(dialog, TRUE);
    Report = std::make_unique<RichEditReportView>(RichEdit1);
    Popup = std::make_unique<PhotoPopup>(Module, dialog, Seams.WorkAreas);
    Photos = std::make_unique<EntryPhotos>(RichEdit1, *Report, *Popup);
    Guarded(&MainWindow::FormCreate);
}

void MainWindow::Layout() {
    const UINT dpi = GetDpiForWindow(Form1);
    if (FormFont) DeleteObject(FormFont);
    if (ViewFont) DeleteObject(ViewFont);
    FormFont = MakeFont(FormFontPixels, dpi);
    ViewFont = MakeFont(ViewFontPixels, dpi);
    for (HWND control : {Label1, Edit1, Button1, Button2, ProgressLine, CancelButton})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(FormFont), TRUE);
    SendMessageW(RichEdit1, WM_SETFONT, reinterpret_cast<WPARAM>(ViewFont), TRUE);
    Bar->SetFont(FormFont);
    Batch->SetFonts(FormFont, ViewFont);
    Arrange();
}

void MainWindow::Arrange() {
    const UINT dpi = GetDpiForWindow(Form1);
    ArrangeForm(Form1, dpi, *Bar);
    ShowPacked(Bar->IsShown());
    // The summary stands in the report's place, wherever the resize has put it.
    RECT report;
    GetWindowRect(RichEdit1, &report);
    MapWindowPoints(nullptr, Form1, reinterpret_cast<POINT*>(&report), 2);
    Batch->Arrange(report, dpi);
}

void MainWindow::Place() {
    const FormPlace place =
        OpeningFormPlace(Form1, GetDpiForWindow(Form1), Seams.WorkAreas(), Seams.Pointer());
    Smallest = place.Size;
    SetWindowPos(Form1, nullptr, place.At.X, place.At.Y, place.Size.Width, place.Size.Height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_MOVE:
            if (Photos) Photos->Hide();
            return FALSE;
        case WM_SIZE:
            if (wParam == SIZE_MINIMIZED || !Bar) return FALSE;
            if (Photos) Photos->Hide();
            Arrange();
            return TRUE;
        case WM_GETMINMAXINFO:
            if (Smallest.Width == 0) return FALSE;
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {Smallest.Width,
                                                                     Smallest.Height};
            return TRUE;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE && Photos) Photos->Hide();
            return FALSE;
        case WM_CONTEXTMENU:
            if (Batch && Batch->Holds(reinterpret_cast<HWND>(wParam))) {
                ShowBatchMenu(reinterpret_cast<HWND>(wParam), lParam);
                return TRUE;
            }
            if (reinterpret_cast<HWND>(wParam) != RichEdit1) return FALSE;
            Photos->Hide();
            ShowReportMenu(lParam);
            return TRUE;
        case WM_NOTIFY: {
            LRESULT result = 0;
            // The list notifies while it is made, before Batch is set.
            if (!Batch || !Batch->Notify(*reinterpret_cast<NMHDR*>(lParam), result)) return FALSE;
            SetWindowLongPtrW(Form1, DWLP_MSGRESULT, result);
            return TRUE;
        }
        case WM_CTLCOLORSTATIC:
            if (!Batch) return FALSE;
            return reinterpret_cast<INT_PTR>(
                Batch->ColourStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
        case WM_COMMAND:
            if (HIWORD(wParam) != BN_CLICKED) return FALSE;
            if (BatchCommand(LOWORD(wParam))) return TRUE;
            switch (LOWORD(wParam)) {
                case IDM_COPY:
                    SendMessageW(RichEdit1, WM_COPY, 0, 0);
                    return TRUE;
                case IDM_SELECTALL:
                    SendMessageW(RichEdit1, EM_SETSEL, 0, -1);
                    return TRUE;
                case IDM_FIX:
                    Guarded(&MainWindow::FixPhotosClick);
                    return TRUE;
                case IDC_OPENFOLDER:
                case IDM_OPENFOLDER:
                    Guarded(&MainWindow::OpenArchiveFolder);
                    return TRUE;
                case IDC_COPYPATH:
                case IDM_COPYPATH:
                    Guarded(&MainWindow::CopyArchivePath);
                    return TRUE;
                case IDM_SAVEREPORT:
                    Guarded(&MainWindow::SaveReport);
                    return TRUE;
                case IDC_BUTTON1:
                    Guarded(&MainWindow::Button1Click);
                    return TRUE;
                case IDC_BUTTON2:
                    Guarded(&MainWindow::Button2Click);
                    return TRUE;
                case IDC_CANCEL:
                    CancelRun();
                    return TRUE;
                case IDOK: {
                    // Return with no default button: the focused button is pressed,
                    // as Space presses it.
                    const HWND focused = GetFocus();
                    for (HWND button : {Button1, Button2, CancelButton})
                        if (focused == button && IsWindowEnabled(button))
                            SendMessageW(Form1, WM_COMMAND,
                                         MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                                         reinterpret_cast<LPARAM>(button));
                    return TRUE;
                }
                case IDCANCEL:
                    return TRUE;  // Escape does not close the window
            }
            return FALSE;
        case ProgressMessage:
            ShowProgress();
            return TRUE;
        case WM_TIMER:
            if (wParam == FillTimer) {
                KillTimer(Form1, FillTimer);
                FillSome();
                return TRUE;
            }
            if (wParam == FixableTimer) {
                KillTimer(Form1, FixableTimer);
                OfferFixWhenScanned();
                return TRUE;
            }
            if (wParam != ProgressTimer) return FALSE;
            RefreshProgress();
            return TRUE;
        case WM_DROPFILES: {
            const auto drop = reinterpret_cast<HDROP>(wParam);
            std::vector<std::string> paths;
            const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < count; ++i) {
                std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
                path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
                paths.push_back(FromWide(path));
            }
            DragFinish(drop);
            DropPaths(paths);
            return TRUE;
        }
        case EndedMessage:
            Finished();
            return TRUE;
        case WM_DPICHANGED: {
            // Where and as large as Windows suggests on the new monitor, at its scale.
            const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
            Smallest = SmallestFormSize(Form1, HIWORD(wParam), Seams.WorkAreas(), suggested);
            SetWindowPos(Form1, nullptr, suggested.left, suggested.top,
                         std::max<int>(suggested.right - suggested.left, Smallest.Width),
                         std::max<int>(suggested.bottom - suggested.top, Smallest.Height),
                         SWP_NOZORDER | SWP_NOACTIVATE);
            Layout();
            return TRUE;
        }
        case WM_CLOSE:
            if (Filling && !Runs->IsRunning()) {
                // The run has ended; what is left of its report is not worth a question.
                KillTimer(Form1, FillTimer);
                CloseWhenEnded = true;
                Fill = ReportFill();
                EndRun();
            } else if (IsRunning())
                AskToClose();
            else
                DestroyWindow(Form1);
            return TRUE;
        case WM_DESTROY:
            Form1 = nullptr;
            PostQuitMessage(0);
            return TRUE;
    }
    return FALSE;
}

void MainWindow::FormCreate() {
    ProvisionTools();
    Report->Clear();
    ResetSession(Check);
}

void MainWindow::ProvisionTools() {
    // The directory already ends with "\": one separator, not the two a literal
    // "\bin" would give, so that messages name the path as Windows does.
    const std::string tools = ProgramDirectory + "bin";
    // One level only; a directory that cannot be made shows up as a missing tool.
    CreateDirectoryW(WidePath(tools).c_str(), nullptr);
    ProvisionTool(Module, tools + "\\", "Rar.exe", "rar");
    ProvisionTool(Module, tools + "\\", "UnRAR.exe", "UnRAR");
}

void MainWindow::Button1Click() {
    if (IsRunning()) return;
    // Opens beside the last choice, but never preselects a folder.
    const std::string start = BrowseStartFolder(LoadLastFolder(Seams.SettingsKey), Seams.Home());
    std::string folder;
    if (!Picker.PickFolder(Form1, ToWide(BrowseTitle), start, folder)) return;
    TakeFolder(folder);
    OfferBatch(folder);
}

void MainWindow::TakeFolder(const std::string& folder) {
    SetWindowTextW(Edit1, ToWide(folder).c_str());
    ForgetBatch();
    LastRun = ShownRun{};
    ShowPacked(false);
    Photos->Forget();
    Report->Clear();
    EnableWindow(Button2, TRUE);
    SaveLastFolder(Seams.SettingsKey, folder);
}

void MainWindow::DropPaths(const std::vector<std::string>& paths) {
    std::vector<DroppedItem> items;
    for (const std::string& path : paths) items.push_back(DroppedItemAt(path));
    const DropVerdict verdict = JudgeDrop(items, IsRunning(), WindowSafeName);
    if (!verdict.Accepted()) {
        Box.Show(Form1, Title, verdict.Refusal);
    } else if (!verdict.Folders.empty()) {
        Guarded([&] { OfferSites(SitesOf(verdict.Folders)); });
    } else {
        TakeFolder(verdict.Folder);
        Guarded([&] { OfferBatch(verdict.Folder); });
    }
}

void MainWindow::AskToClose() {
    // Already stopping, or already asking: it closes when the run has ended.
    if (CloseWhenEnded || AskingToClose) return;
    AskingToClose = true;
    struct Asked {
        bool& Asking;
        ~Asked() { Asking = false; }  // also when the question fails
    } asked{AskingToClose};
    const bool stop = Seams.Question->Ask(Form1, Title, CloseQuestion(Runs->Job()));
    if (!stop) return;
    if (!IsRunning()) {  // it ended while the question was open
        DestroyWindow(Form1);
        return;
    }
    // Closes once the run has stopped and no tool is left running.
    CloseWhenEnded = true;
    CancelRun();
}

void MainWindow::Button2Click() {
    if (IsRunning() || GetWindowTextLengthW(Edit1) == 0) return;
    ForgetBatch();
    Report->Clear();
    ResetSession(Check);
    LastRun = ShownRun{};
    ShowPacked(false);
    Photos->Forget();
    CheckAndPackRequest request;
    request.Folder = FromWide(WindowText(Edit1));
    request.ProgramDir = ProgramDirectory;
    // Before any tool can show the password to other local users.
    if (PasswordOnCommandLineWanted(ProgramDirectory))
        Box.Show(Form1, Title, PasswordOnCommandLineNotice());
    if (!Runs->StartCheck(std::move(request))) return;
    ShowRunning(true);
}

void MainWindow::CancelRun() {
    if (!Runs->IsRunning()) return;
    Runs->Cancel();
    EnableWindow(CancelButton, FALSE);
    RefreshProgress();
}

void MainWindow::ShowRunning(bool running) {
    if (running) {
        // Away from the buttons before they go grey, and not onto 取消, so that a
        // second Return does not stop the run it started.
        SetFocus(RichEdit1);
        Photos->Hide();
        EnableWindow(CancelButton, TRUE);
        Estimate.Start(RunClock::now());
        RefreshProgress();
        SetTimer(Form1, ProgressTimer, ProgressTimerMilliseconds, nullptr);
    } else {
        KillTimer(Form1, ProgressTimer);
    }
    for (HWND control : {ProgressBar, ProgressLine, CancelButton})
        ShowWindow(control, running ? SW_SHOW : SW_HIDE);
    EnableWindow(Button1, !running);
    EnableWindow(Button2, !running);
    // No folder is taken from a drop while a run is going.
    DragAcceptFiles(Form1, !running);
}

void MainWindow::RefreshProgress() {
    const RunClock::time_point now = RunClock::now();
    const RunProgress& progress = Estimate.Latest();
    const std::optional<int> permille =
        Filling
            ? std::optional<int>(static_cast<int>(static_cast<double>(Fill.LinesAdded()) /
                                                  static_cast<double>(Fill.LineCount()) * 1000.0))
        : BatchLine ? BatchLine->Permille()
                    : ProgressPermille(progress, Runs->Work());
    if (permille.has_value() == BarIsBusy) {
        // A busy bar moves by itself; a measured one shows its position.
        BarIsBusy = !permille;
        LONG_PTR style = GetWindowLongPtrW(ProgressBar, GWL_STYLE);
        style = BarIsBusy ? style | PBS_MARQUEE : style & ~static_cast<LONG_PTR>(PBS_MARQUEE);
        SetWindowLongPtrW(ProgressBar, GWL_STYLE, style);
        SendMessageW(ProgressBar, PBM_SETMARQUEE, BarIsBusy, 0);
        SendMessageW(ProgressBar, PBM_SETRANGE32, 0, 1000);
    }
    if (permille) SendMessageW(ProgressBar, PBM_SETPOS, static_cast<WPARAM>(*permille), 0);
    std::string text;
    if (Filling)
        text = ReportFillText;
    else if (Runs->CancelRequested())
        text = CancellingText;
    else if (Placing)
        text = PutInPlaceLineText(WindowSafeName(ExtractFileName(Placing->HeldFolder)),
                                  Estimate.PhaseElapsed(now));
    else if (BatchLine)
        text = BatchLine->Text(now);
    else
        text = ProgressLineText(progress, Estimate.PhaseElapsed(now), Estimate.Remaining(now),
                                Runs->Work());
    SetWindowTextW(ProgressLine, ToWide(text).c_str());
}

void MainWindow::ShowProgress() {
    if (Placing) {
        if (std::optional<PutInPlaceProgress> progress = Runs->TakePutInPlaceProgress())
            Placing = std::move(*progress);
        RefreshProgress();
        return;
    }
    if (BatchLine) {
        if (const std::optional<BatchProgress> progress = Runs->TakeBatchProgress())
            BatchLine->Update(*progress, RunClock::now());
        RefreshProgress();
        return;
    }
    const std::optional<RunProgress> progress = Runs->TakeProgress();
    if (!progress || !IsRunning()) return;
    Estimate.Update(*progress, RunClock::now());
    RefreshProgress();
}

void MainWindow::Finished() {
    if (!Runs->Finish()) return;
    if (Runs->Job() == WindowJob::Batch || Runs->Job() == WindowJob::SiteFixes) {
        BatchFinished();
        return;
    }
    if (Runs->Job() == WindowJob::PutInPlace) {
        PutInPlaceFinished();
        return;
    }
    if (Runs->Job() == WindowJob::Fix) {
        ShowRunning(false);
        Guarded(&MainWindow::ShowFixResult);
        if (CloseWhenEnded && Form1) DestroyWindow(Form1);
        return;
    }
    Fill = ReportFill();
    Entries.clear();
    Outcome = RunOutcomeText();
    Guarded(&MainWindow::TakeResult);
    Filling = true;
    // Nothing is left to cancel: the run has ended.
    EnableWindow(CancelButton, FALSE);
    // The first slice after a turn of the queue: taking the run over is a step of its own.
    if (Fill.Done())
        FillSome();
    else
        SetTimer(Form1, FillTimer, USER_TIMER_MINIMUM, nullptr);
}

void MainWindow::TakeResult() {
    CheckedRun run = Runs->TakeCheck();
    const CheckAndPackResult& result = run.Result;
    Fill = std::move(run.Report);
    Entries = std::move(run.Entries);
    // A future of std::async waits for its scan when dropped: an earlier run's
    // is set aside instead, so that a new run never waits for it.
    std::erase_if(EarlierScans, [](const std::future<bool>& scan) {
        return scan.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    if (FixableScan.valid()) EarlierScans.push_back(std::move(FixableScan));
    // Beside the fill: it reads a few bytes of each failing file.
    FixableScan = std::async(
        std::launch::async, [fixable = Seams.Fixable, folder = result.Folder, entries = Entries] {
            return fixable ? fixable(folder, entries) : AnyFixableImage(folder, entries);
        });
    Check = std::move(run.Result.Session);
    LastRun = ShownRunOf(result);
    Outcome = DescribeOutcome(result, Seams.RunLogPath);
}

void MainWindow::FillSome() {
    Fill.AddSlice(*Report, CloseWhenEnded);
    if (!Fill.Done()) {
        RefreshProgress();
        SetTimer(Form1, FillTimer, USER_TIMER_MINIMUM, nullptr);
        return;
    }
    EndRun();
}

void MainWindow::EndRun() {
    Filling = false;
    ShowRunning(false);
    // The bar's room is kept before the outcome's lines scroll the report.
    ShowPacked(HasArchive());
    // Found on the worker in the same text, which the view now holds from its start.
    Photos->Take(LastRun.Folder, std::move(Entries));
    Guarded(&MainWindow::ShowOutcome);
    if (CloseWhenEnded && Form1) {
        if (Seams.RunEnded) Seams.RunEnded();
        DestroyWindow(Form1);
        return;
    }
    OfferFixWhenScanned();
}

void MainWindow::OfferFixWhenScanned() {
    // Another run has started; its own end asks.
    if (IsRunning()) return;
    // The scan of a large folder may still be reading, and a box or a menu may
    // be open: the window is not held for either, it looks again a little later.
    const bool scanning = FixableScan.valid() && FixableScan.wait_for(std::chrono::seconds(0)) !=
                                                     std::future_status::ready;
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    const bool inMenu = GetGUIThreadInfo(GetCurrentThreadId(), &thread) &&
                        (thread.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE)) != 0;
    if (scanning || !IsWindowEnabled(Form1) || inMenu) {
        SetTimer(Form1, FixableTimer, FixableTimerMilliseconds, nullptr);
        return;
    }
    LastRun.Fixable = FixableScan.valid() && FixableScan.get();
    if (Seams.RunEnded) Seams.RunEnded();
    // Once per run, after its report and any box about it, when there is
    // something the fix could correct (修正照片… in the menu stays).
    if (CanFix() && LastRun.Fixable) Guarded(&MainWindow::OfferFix);
}

void MainWindow::ShowOutcome() {
    AddOutcome(*Report, Outcome);
    if (Outcome.ShowInBox && !CloseWhenEnded) Box.Show(Form1, Title, OutcomeBoxText(Outcome));
}

void MainWindow::Guarded(void (MainWindow::*handler)()) {
    Guarded([&] { (this->*handler)(); });
}

void MainWindow::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        // At start-up the window is not shown yet: the box stands alone.
        Box.Show(IsWindowVisible(Form1) ? Form1 : nullptr, Title, ErrorBoxText(error.what()));
    }
}

ReportActions MainWindow::Actions() const {
    return ActionsOn(LastRun, Check, IsRunning());
}

bool MainWindow::HasReport() const {
    return Actions().HasReport;
}

bool MainWindow::CanFix() const {
    return Actions().CanFix;
}

bool MainWindow::HasArchive() const {
    return Actions().HasArchive;
}

HMENU MainWindow::MakeReportMenu() const {
    CHARRANGE selection{};
    SendMessageW(RichEdit1, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    return BuildReportMenu({selection.cpMax > selection.cpMin, Actions()});
}

void MainWindow::ShowReportMenu(LPARAM at) {
    POINT point{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    if (point.x == -1 && point.y == -1) {  // from the keyboard: at the report's top left corner
        point = {0, 0};
        ClientToScreen(RichEdit1, &point);
    }
    HMENU menu = MakeReportMenu();
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, Form1,
                   nullptr);
    DestroyMenu(menu);
}

void MainWindow::OfferFix() {
    if (Seams.Question->Ask(Form1, Title, FixOfferText(Check.FailCount, Check.WarnCount)))
        FixPhotosClick();
}

void MainWindow::FixPhotosClick() {
    if (!CanFix()) return;
    FixRequest request;
    request.Folder = LastRun.Folder;
    if (!Runs->StartFix(std::move(request))) return;
    ShowRunning(true);
}

void MainWindow::ShowFixResult() {
    const FixResult result = Runs->TakeFix();
    AfterFixChoice choice;
    // The operator asked for the stop; the report stays as it was.
    if (!CloseWhenEnded && !result.Cancelled)
        choice = AnswerFixSummary(Form1, Title, *Seams.Question, Box, result);
    if (Seams.FixEnded) Seams.FixEnded();
    switch (choice.Next) {
        case AfterFixChoice::Step::Nothing:
            break;
        case AfterFixChoice::Step::PutInPlace:
            StartPutInPlace(choice.Folder, choice.Corrected);
            break;
        case AfterFixChoice::Step::CheckCorrected:
            TakeFolder(choice.Corrected);
            Button2Click();
            break;
    }
}

void MainWindow::OpenArchiveFolder() {
    if (!HasArchive()) return;
    const std::string folder = WithoutTrailingSlashes(ExtractFileDir(LastRun.Outcome.ArchivePath));
    if (const DWORD error = Seams.OpenFolder(folder); error != 0) {
        const bool exists = GetFileAttributesW(WidePath(folder).c_str()) != INVALID_FILE_ATTRIBUTES;
        Box.Show(Form1, Title,
                 FolderNotOpenedText(WindowSafeName(folder), FolderNotOpenedOf(error, exists)));
    }
}

void MainWindow::CopyArchivePath() {
    if (!HasArchive()) return;
    if (!CopyTextToClipboard(Form1, LastRun.Outcome.ArchivePath)) {
        Box.Show(Form1, Title, "无法复制路径");
        return;
    }
    Bar->ShowCopied();
}

void MainWindow::ShowPacked(bool shown) {
    // The control lays out every line again for any new rectangle, even the one
    // it has: with no bar before or after, it keeps its own.
    const bool wasShown = Bar->IsShown();
    if (shown)
        Bar->ShowArchive(LastRun.Outcome.ArchivePath);
    else
        Bar->Hide();
    // The report's last lines stay above the bar.
    RECT area;
    GetClientRect(RichEdit1, &area);
    if (shown) {
        area.bottom -= MulDiv(FootReserve, static_cast<int>(GetDpiForWindow(Form1)), 96);
        SendMessageW(RichEdit1, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&area));
    } else if (wasShown) {
        SendMessageW(RichEdit1, EM_SETRECT, 0, 0);
    }
}

void MainWindow::SaveReport() {
    if (!HasReport()) return;
    const std::string photoFolder = WithoutTrailingSlashes(LastRun.Folder);
    const std::optional<std::string> path =
        Seams.ChooseSavePath(Form1, photoFolder + ReportNameSuffix);
    if (!path) return;
    // The next check would count the report as a photo that fails, and it would stop the pack.
    if (IsInFolder(*path, photoFolder)) {
        Box.Show(Form1, Title, ReportInPhotoFolderRefusal);
        return;
    }
    const std::string error = SaveReportFile(*path, Report->Text());
    if (!error.empty()) Box.Show(Form1, Title, error + "：" + WindowSafeName(*path));
}

}  // namespace qolt
