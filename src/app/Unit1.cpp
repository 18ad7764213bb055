#include "Unit1.h"

#include <sys/stat.h>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QResizeEvent>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent>
#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "BatchPanel.h"
#include "ErrorBox.h"
#include "FolderChoice.h"
#include "FolderChooser.h"
#include "PackedBar.h"
#include "QuestionBox.h"
#include "ReportPhotos.h"
#include "ReportTextEdit.h"
#include "RichEditView.h"
#include "RunProgressLine.h"
#include "SaveFileChooser.h"
#include "ScreenLayout.h"
#include "ToolResources.h"
#include "UrlOpener.h"
#include "fix/FixSummary.h"
#include "fix/PutInPlace.h"
#include "fix/ReportFile.h"
#include "packer/ArchivePassword.h"
#include "platform/Files.h"
#include "run-front/AfterFixChoice.h"
#include "run-front/BrowseStart.h"
#include "run-front/FixOfferText.h"
#include "run-front/FixableImages.h"
#include "run-front/FormStretch.h"
#include "run-front/RunOutcomeText.h"
#include "run-front/WindowTexts.h"
#include "run-model/ReportEntries.h"
#include "run-model/WriteReport.h"
#include "ui_Form1.h"

namespace qolt {
namespace {

constexpr int FormFontPixels = 11;
constexpr int ViewFontPixels = 13;
const QPoint DesignedPosition(235, 316);
const QSize ClientSize(696, 344);
// A caption bar and thin borders, as a window manager adds them once the window is shown.
const QMargins AssumedFrame(4, 30, 4, 4);
// Over the foot of the report, which is empty while a run is going.
const QRect ProgressLineGeometry(9, 307, 679, 29);
// What the view keeps free of text while a line stands over a report there.
constexpr int FootReserve = 30;

const QString LastFolderKey = QStringLiteral("Browse/LastFolder");

QFont WithPixelSize(QFont font, int pixels) {
    font.setPixelSize(pixels);
    return font;
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A path in the file system's encoding, as the chooser would have given it.
QString FromFileName(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string WithoutFinalLineBreak(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace

TForm1::TForm1(FolderChooser& chooser, ErrorBox& errorBox, std::string programDirectory,
               QString applicationTitle, FormSeams seams, QWidget* parent)
    : QWidget(parent),
      Form(std::make_unique<Ui::Form1>()),
      Chooser(chooser),
      Box(errorBox),
      Question(seams.Question),
      Settings(seams.Settings),
      Opener(seams.Opener),
      SaveChooser(seams.SaveChooser),
      ProgramDirectory(std::move(programDirectory)),
      Title(std::move(applicationTitle)),
      RunLogPath(std::move(seams.RunLogPath)),
      Fixable(seams.Fixable ? std::move(seams.Fixable) : AnyFixableImage) {
    Form->setupUi(this);
    Label1 = Form->Label1;
    Edit1 = Form->Edit1;
    Button1 = Form->Button1;
    Button2 = Form->Button2;
    RichEdit1 = Form->RichEdit1;

    if (!Question) {
        OwnQuestion = std::make_unique<MessageQuestionBox>();
        Question = OwnQuestion.get();
    }
    if (!Settings) {
        OwnSettings =
            std::make_unique<QSettings>(QStringLiteral("photopack"), QStringLiteral("photopack"));
        Settings = OwnSettings.get();
    }
    if (!Opener) {
        OwnOpener = std::make_unique<DesktopUrlOpener>();
        Opener = OwnOpener.get();
    }
    if (!SaveChooser) {
        OwnSaveChooser = std::make_unique<DialogSaveFileChooser>();
        SaveChooser = OwnSaveChooser.get();
    }
    if (!seams.Operation) seams.Operation = CheckAndPack;
    if (!seams.Fix) seams.Fix = FixPhotos;
    Task = std::make_unique<RunTask>(std::move(seams.Operation), std::move(seams.Fix));

    // The form file holds the families; pixel sizes cannot be written there.
    setFont(WithPixelSize(font(), FormFontPixels));
    RichEdit1->setFont(WithPixelSize(RichEdit1->font(), ViewFontPixels));

    // Caption, maximise and close box; the frame sizes it. The designed size is
    // the default and the smallest, unless the screen is smaller than that (a
    // small screen at a large scaling): then the window fits the screen.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    const ApplicationScreens applicationScreens;
    const ScreenLayout& screens = seams.Screens ? *seams.Screens : applicationScreens;
    const std::vector<QRect> areas = screens.AvailableGeometries();
    const QSize fitted =
        FitClientSize(areas, screens.PointerPosition(), ClientSize, AssumedFrame, DesignedPosition);
    setMinimumSize(fitted);
    resize(fitted);
    move(ChooseWindowPosition(areas, screens.PointerPosition(), fitted, AssumedFrame,
                              DesignedPosition));

    // Return presses a focused button as Space does.
    Button1->setAutoDefault(true);
    Button2->setAutoDefault(true);
    // A folder may be dropped anywhere on the window; the form takes it, not the fields.
    setAcceptDrops(true);
    Edit1->setAcceptDrops(false);
    RichEdit1->setAcceptDrops(false);
    RichEdit1->viewport()->setAcceptDrops(false);

    ProgressLine = new RunProgressLine(this);
    ProgressLine->setGeometry(ProgressLineGeometry);
    Packed = new PackedBar(this);
    Packed->setGeometry(ProgressLineGeometry);
    ArrangeControls();
    setTabOrder(RichEdit1, ProgressLine->CancelButton);
    setTabOrder(ProgressLine->CancelButton, Packed->OpenFolderButton);
    setTabOrder(Packed->OpenFolderButton, Packed->CopyPathButton);

    Report = std::make_unique<RichEditView>(*RichEdit1);
    Photos = new ReportPhotos(*RichEdit1, *Report, this);
    RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RichEdit1, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { Guarded([&] { ShowContextMenu(at); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { Guarded(&TForm1::Button1Click); });
    connect(Button2, &QPushButton::clicked, this, [this] { Guarded(&TForm1::Button2Click); });
    connect(ProgressLine->CancelButton, &QPushButton::clicked, this,
            [this] { Guarded(&TForm1::CancelRun); });
    connect(Packed->OpenFolderButton, &QPushButton::clicked, this,
            [this] { Guarded(&TForm1::OpenArchiveFolder); });
    connect(Packed->CopyPathButton, &QPushButton::clicked, this,
            [this] { Guarded(&TForm1::CopyArchivePath); });
    FillTimer = new QTimer(this);
    FillTimer->setSingleShot(true);
    FillTimer->setInterval(0);
    connect(FillTimer, &QTimer::timeout, this, [this] { Guarded(&TForm1::FillSome); });
    FixableWait = new QFutureWatcher<bool>(this);
    connect(FixableWait, &QFutureWatcherBase::finished, this,
            [this] { Guarded(&TForm1::FixableScanned); });
    connect(Task.get(), &RunTask::Progressed, this,
            [this](const RunProgress& progress) { Guarded([&] { Progressed(progress); }); });
    connect(Task.get(), &RunTask::Finished, this, [this] { Guarded(&TForm1::Finished); });
    connect(Task.get(), &RunTask::FixFinished, this, [this] { Guarded(&TForm1::FixFinished); });
    connect(Task.get(), &RunTask::PutInPlaceProgressed, this,
            [this](const PutInPlaceProgress& progress) {
                Guarded([&] { ShowPutInPlaceProgress(progress); });
            });
    connect(Task.get(), &RunTask::PutInPlaceFinished, this,
            [this] { Guarded(&TForm1::PutInPlaceFinished); });

    Sites = new BatchPanel(this);
    Sites->setGeometry(RichEdit1->geometry());
    connect(Task.get(), &RunTask::SiteStarting, this, [this](size_t site) {
        Guarded([&] { ProgressLine->StartSite(site, RunClock::now()); });
    });
    connect(Task.get(), &RunTask::BatchFinished, this, [this] { Guarded(&TForm1::BatchFinished); });
    connect(Task.get(), &RunTask::SiteFixesFinished, this,
            [this] { Guarded(&TForm1::BatchFixesFinished); });
    connect(Sites, &BatchPanel::MenuWanted, this, [this](QMenu& menu) {
        Guarded([&] {
            if (!HasBatch()) return;
            const auto add = [&](const QString& text, void (TForm1::*handler)()) {
                QAction* action = menu.addAction(text);
                connect(action, &QAction::triggered, this, [this, handler] { Guarded(handler); });
            };
            if (!Sites->FixableFolders().empty())
                add(FromUtf8(ReportCommandText(ReportCommand::Fix)), &TForm1::FixBatchSites);
            add(FromUtf8(ReportCommandText(ReportCommand::SaveReport)), &TForm1::SaveBatchReport);
        });
    });

    Guarded(&TForm1::FormCreate);
}

TForm1::~TForm1() {
    // Before the view it reads: waits for photos still being read.
    delete Photos;
}

ReportView& TForm1::View() {
    return *Report;
}

bool TForm1::IsRunning() const {
    return Task->IsRunning() || Filling;
}

void TForm1::FormCreate() {
    ProvisionTools();
    ResetSession();
}

void TForm1::ProvisionTools() {
    const std::string tools = ProgramDirectory + "bin";
    // One level only; a directory that cannot be made shows up as a missing tool.
    if (!DirectoryExists(tools)) mkdir(tools.c_str(), 0755);
    ProvisionTool(tools + "/", "rar", "rar");
    ProvisionTool(tools + "/", "unrar", "UnRAR");
}

void TForm1::Button1Click() {
    if (IsRunning()) return;
    // Opens beside the last choice, but never preselects a folder.
    const std::string last =
        QFile::encodeName(QDir::cleanPath(Settings->value(LastFolderKey).toString())).toStdString();
    const QString start =
        FromFileName(BrowseStartFolder(last, QFile::encodeName(QDir::homePath()).toStdString()));
    QString directory;
    if (!Chooser.BrowseForFolder(FromUtf8(BrowseTitle), start, directory)) return;
    TakeFolder(directory);
    OfferBatch();
}

void TForm1::TakeFolder(const QString& folder) {
    Edit1->setText(folder);
    ForgetRun();
    Report->Clear();
    Button2->setEnabled(true);
    Settings->setValue(LastFolderKey, folder);
}

void TForm1::Button2Click() {
    if (IsRunning() || Edit1->text().isEmpty()) return;
    ResetSession();
    CheckAndPackRequest request;
    // The file system's own encoding, the inverse of what the chooser decoded.
    request.Folder = QFile::encodeName(Edit1->text()).toStdString();
    request.ProgramDir = ProgramDirectory;
    // Before any tool can show the password to other local users.
    if (PasswordOnCommandLineWanted(ProgramDirectory))
        Box.Show(Title, FromUtf8(PasswordOnCommandLineNotice()));
    if (!Task->Start(std::move(request))) return;
    ShowRunning(true);
}

void TForm1::CancelRun() {
    if (!Task->IsRunning()) return;
    Task->Cancel();
    ProgressLine->ShowCancelling();
}

void TForm1::ShowRunning(bool running) {
    if (running) {
        RefocusCheck = Button2->hasFocus();
        // Away from the buttons before they go grey, and not onto 取消, so that a
        // second Return does not stop the run it started.
        RichEdit1->setFocus();
        Photos->Hide();
        Packed->hide();
        if (Task->Job() == WindowJob::PutInPlace)
            ProgressLine->BeginPutInPlace(RunClock::now());
        else
            ProgressLine->Begin(RunClock::now(), Task->Work());
    } else {
        ProgressLine->End();
        // A fix leaves the report, and the archive it names, as they were.
        if (HasArchive()) Packed->ShowArchive(FromFileName(LastRun.Outcome.ArchivePath));
    }
    UpdateFoot();
    Button1->setEnabled(!running);
    Button2->setEnabled(!running);
    if (!running && RefocusCheck) Button2->setFocus();
}

void TForm1::UpdateFoot() {
    // A check starts from an empty view; a fix keeps the report under its line.
    const bool overReport =
        !Packed->isHidden() ||
        (!ProgressLine->isHidden() &&
         (Filling || Task->Job() == WindowJob::Fix || Task->Job() == WindowJob::PutInPlace));
    RichEdit1->ReserveFoot(overReport ? FootReserve : 0);
}

void TForm1::Progressed(const RunProgress& progress) {
    ProgressLine->Update(progress, RunClock::now());
}

void TForm1::Finished() {
    Closing = std::exchange(CloseWhenEnded, false);
    Fill = ReportFill();
    Entries.clear();
    Guarded(&TForm1::TakeResult);
    Filling = true;
    UpdateFoot();
    FillSome();
}

void TForm1::TakeResult() {
    CheckedRun run = Task->TakeCheck();
    CheckAndPackResult& result = run.Result;
    Fill = std::move(run.Report);
    Entries = std::move(run.Entries);
    // Beside the fill, on a pool thread: it reads a few bytes of each failing file.
    FixableScan = QtConcurrent::run([fixable = Fixable, folder = result.Folder, entries = Entries] {
        return fixable(folder, entries);
    });
    Check = std::move(result.Session);
    LastRun = ShownRunOf(result);
    Outcome = DescribeOutcome(result, RunLogPath);
}

void TForm1::FillSome() {
    Fill.AddSlice(*Report, Closing);
    if (!Fill.Done()) {
        ProgressLine->ShowFilling(Fill.LinesAdded(), Fill.LineCount());
        FillTimer->start();
        return;
    }
    EndRun();
}

void TForm1::EndRun() {
    Filling = false;
    ShowRunning(false);
    Guarded(&TForm1::ShowOutcome);
    if (Closing) close();
    Q_EMIT RunEnded();
    if (Closing || !FixableScan) return;
    // Once per run, after its report and any box about it, when there is
    // something the fix could correct (修正照片… in the menu stays). The scan
    // of a large folder may still be reading: the window is not held for it.
    ScannedRun = ForgottenRuns;
    if (FixableScan->isFinished())
        OfferFixWhenFixable();
    else
        FixableWait->setFuture(*FixableScan);
}

void TForm1::FixableScanned() {
    // Another run's scan, or one whose report has gone meanwhile.
    if (!FixableScan || ScannedRun != ForgottenRuns || IsRunning()) return;
    // Not over a dialog or a menu the operator has opened since; 修正照片… stays.
    if (Closing || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        FixableScan.reset();
        return;
    }
    OfferFixWhenFixable();
}

void TForm1::OfferFixWhenFixable() {
    LastRun.Fixable = FixableScan->result();
    FixableScan.reset();
    if (CanFix() && LastRun.Fixable) Guarded(&TForm1::OfferFix);
}

void TForm1::ShowOutcome() {
    if (!LastRun.Shown) return;
    // Placed on the worker in the report, which the view now holds from its start.
    Photos->Take(LastRun.Folder, std::move(Entries));

    AddOutcome(*Report, Outcome);
    if (Outcome.ShowInBox && !Closing) Box.Show(Title, FromUtf8(OutcomeBoxText(Outcome)));
}

void TForm1::ForgetRun() {
    ++ForgottenRuns;
    Sites->hide();
    LastRun = ShownRun{};
    Photos->Forget();
    Packed->hide();
    UpdateFoot();
}

bool TForm1::HasReport() const {
    return ActionsOn(LastRun, Check, IsRunning()).HasReport;
}

bool TForm1::CanFix() const {
    return ActionsOn(LastRun, Check, IsRunning()).CanFix;
}

bool TForm1::HasArchive() const {
    return ActionsOn(LastRun, Check, IsRunning()).HasArchive;
}

std::unique_ptr<QMenu> TForm1::ReportMenu() {
    std::unique_ptr<QMenu> menu(RichEdit1->createStandardContextMenu());
    bool first = true;
    const auto add = [&](ReportCommand command, void (TForm1::*handler)()) {
        if (std::exchange(first, false)) menu->addSeparator();
        QAction* action = menu->addAction(FromUtf8(ReportCommandText(command)));
        connect(action, &QAction::triggered, this, [this, handler] { Guarded(handler); });
    };
    for (const ReportCommand command : ReportMenuCommands(ActionsOn(LastRun, Check, IsRunning())))
        switch (command) {
            case ReportCommand::Fix:
                add(command, &TForm1::FixPhotosClick);
                break;
            case ReportCommand::OpenFolder:
                add(command, &TForm1::OpenArchiveFolder);
                break;
            case ReportCommand::CopyPath:
                add(command, &TForm1::CopyArchivePath);
                break;
            case ReportCommand::SaveReport:
                add(command, &TForm1::SaveReport);
                break;
        }
    return menu;
}

void TForm1::OfferFix() {
    if (Question->Ask(this, Title, FromUtf8(FixOfferText(Check.FailCount, Check.WarnCount))))
        FixPhotosClick();
}

void TForm1::FixPhotosClick() {
    if (!CanFix()) return;
    FixRequest request;
    request.Folder = LastRun.Folder;
    if (!Task->StartFix(std::move(request))) return;
    ShowRunning(true);
}

void TForm1::FixFinished() {
    ShowRunning(false);
    Closing = std::exchange(CloseWhenEnded, false);
    Guarded(&TForm1::ShowFixResult);
    if (Closing) close();
    Q_EMIT FixEnded();
}

void TForm1::ShowFixResult() {
    const FixResult result = Task->TakeFixResult();
    // The operator asked for the stop; the report stays as it was.
    if (Closing || result.Cancelled) return;
    const AfterFixChoice choice = ChooseAfterFix(
        result, [](std::string_view path) { return FromFileName(std::string(path)).toStdString(); },
        [this](const std::string& text) { return Question->Ask(this, Title, FromUtf8(text)); },
        [this](const std::string& text) { Box.Show(Title, FromUtf8(text)); });
    switch (choice.Next) {
        case AfterFixChoice::Step::Nothing:
            break;
        case AfterFixChoice::Step::PutInPlace:
            // On the worker: a rename may wait for another program that holds a folder open.
            if (!Task->StartPutInPlace(choice.Folder, choice.Corrected)) return;
            ShowRunning(true);
            break;
        case AfterFixChoice::Step::CheckCorrected:
            TakeFolder(FromFileName(choice.Corrected));
            Button2Click();
            break;
    }
}

void TForm1::ShowPutInPlaceProgress(const PutInPlaceProgress& progress) {
    const QString held = progress.HeldFolder.empty()
                             ? QString()
                             : QFileInfo(FromFileName(progress.HeldFolder)).fileName();
    ProgressLine->ShowHeldFolder(held);
}

void TForm1::PutInPlaceFinished() {
    ShowRunning(false);
    Closing = std::exchange(CloseWhenEnded, false);
    Guarded(&TForm1::ShowPutInPlaceResult);
    if (Closing) close();
    Q_EMIT PutInPlaceEnded();
}

void TForm1::ShowPutInPlaceResult() {
    const PutInPlaceResult placed = Task->TakePutInPlace();
    // Asked to stop: a refusal is not worth a box then, but photos left half
    // renamed always are.
    const bool stopped = Closing || Task->CancelRequested();
    if (!placed.Done && (!placed.Undone || (!stopped && placed.Stop != PutInPlaceStop::Cancelled)))
        Box.Show(Title, FromUtf8(PutInPlaceReason(placed, [](std::string_view path) {
                     return FromFileName(std::string(path)).toStdString();
                 })));
    if (!placed.Done) return;
    // The report shown was of the photos now kept aside.
    TakeFolder(FromFileName(placed.Folder));
    if (!stopped) Button2Click();
}

void TForm1::OpenArchiveFolder() {
    if (!HasArchive()) return;
    const QString folder = QFileInfo(FromFileName(LastRun.Outcome.ArchivePath)).absolutePath();
    if (Opener->OpenUrl(QUrl::fromLocalFile(folder))) return;
    // The desktop tells no reason; a folder gone since the pack is one we can tell.
    const FolderOpenFailure why =
        QFileInfo(folder).isDir() ? FolderOpenFailure::NoProgram : FolderOpenFailure::FolderGone;
    Box.Show(Title, FromUtf8(FolderNotOpenedText(folder.toUtf8().toStdString(), {why})));
}

void TForm1::CopyArchivePath() {
    if (!HasArchive()) return;
    QGuiApplication::clipboard()->setText(FromFileName(LastRun.Outcome.ArchivePath));
    Packed->ShowCopied();
}

void TForm1::SaveReport() {
    if (!HasReport()) return;
    const QString photoFolder = QDir::cleanPath(FromFileName(LastRun.Folder));
    const QFileInfo folderInfo(photoFolder);
    // Beside the photo folder, never in it.
    const QString suggested = QDir(folderInfo.absolutePath())
                                  .filePath(folderInfo.fileName() + FromUtf8(ReportNameSuffix));
    QString path;
    if (!SaveChooser->ChooseSaveFile(this, FromUtf8(SaveReportTitle), suggested, path)) return;
    // The next check would count the report as a photo that fails, and it would stop the pack.
    if (QFileInfo(path).absoluteDir().canonicalPath() == QDir(photoFolder).canonicalPath()) {
        Box.Show(Title, FromUtf8(ReportInPhotoFolderRefusal));
        return;
    }
    const std::string error = SaveReportFile(QFile::encodeName(path).toStdString(), Report->Text());
    if (!error.empty()) Box.Show(Title, FromUtf8(error) + QStringLiteral("：") + path);
}

void TForm1::ShowContextMenu(QPoint at) {
    Photos->Hide();
    const std::unique_ptr<QMenu> menu = ReportMenu();
    menu->exec(RichEdit1->viewport()->mapToGlobal(at));
}

void TForm1::closeEvent(QCloseEvent* event) {
    Guarded([&] { CloseAsked(event); });
}

void TForm1::CloseAsked(QCloseEvent* event) {
    if (Filling && !Task->IsRunning()) {
        // The run has ended; what is left of its report is not worth a question.
        FillTimer->stop();
        Closing = true;
        Fill = ReportFill();
        EndRun();
        event->accept();
        return;
    }
    if (!IsRunning()) {
        event->accept();
        return;
    }
    event->ignore();
    if (CloseWhenEnded) return;  // already stopping; it closes when the run has ended
    const bool stop = Question->Ask(this, Title, FromUtf8(CloseQuestion(Task->Job())));
    if (!stop) return;
    if (!IsRunning()) {  // it ended while the question was open
        event->accept();
        return;
    }
    CloseWhenEnded = true;
    CancelRun();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Guarded(&TForm1::ArrangeControls);
}

void TForm1::ArrangeControls() {
    // The report takes what the window has beyond its designed size (or gives
    // up what it lacks); the buttons keep to the right edge, the lines to the foot.
    if (!ProgressLine || !Packed) return;
    const int dx = width() - ClientSize.width();
    const int dy = height() - ClientSize.height();
    constexpr int Least = 40;
    const auto place = [dx, dy](QWidget* control, QRect designed, unsigned follow) {
        const PlaceRect r =
            Stretched({designed.x(), designed.y(), designed.width(), designed.height()}, follow, dx,
                      dy, Least);
        control->setGeometry(r.Left, r.Top, r.Width, r.Height);
    };
    place(Edit1, {168, 16, 345, 21}, Widens);
    place(Button1, {520, 16, 57, 25}, KeepsRight);
    place(Button2, {584, 16, 89, 25}, KeepsRight);
    place(RichEdit1, {8, 48, 681, 289}, Widens | Lengthens);
    place(ProgressLine, ProgressLineGeometry, KeepsFoot | Widens);
    place(Packed, ProgressLineGeometry, KeepsFoot | Widens);
    if (Sites) Sites->setGeometry(RichEdit1->geometry());
}

DropVerdict TForm1::JudgeDropOf(const QMimeData& data) const {
    // A refusal shows no box here, so its names need no rendering.
    return JudgeDrop(DroppedItems(data), IsRunning(),
                     [](std::string_view name) { return std::string(name); });
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    // The pointer's shape says a drop is refused: no box for it.
    event->ignore();
    Guarded([&] {
        if (JudgeDropOf(*event->mimeData()).Accepted()) event->acceptProposedAction();
    });
}

void TForm1::dropEvent(QDropEvent* event) {
    Guarded([&] { TakeDrop(event); });
}

void TForm1::TakeDrop(QDropEvent* event) {
    const DropVerdict verdict = JudgeDropOf(*event->mimeData());
    if (!verdict.Accepted()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (!verdict.Folders.empty()) {
        std::vector<BatchSite> sites = SitesOf(verdict.Folders);
        if (!sites.empty() && Question->Ask(this, Title, FromUtf8(BatchQuestionText(sites.size()))))
            StartBatch(std::move(sites));
        return;
    }
    TakeFolder(FromFileName(verdict.Folder));
    Guarded(&TForm1::OfferBatch);
}

void TForm1::OfferBatch() {
    std::vector<BatchSite> sites = FindSites(QFile::encodeName(Edit1->text()).toStdString());
    if (sites.empty()) return;
    if (!Question->Ask(this, Title, FromUtf8(BatchQuestionText(sites.size())))) return;
    StartBatch(std::move(sites));
}

void TForm1::StartBatch(std::vector<BatchSite> sites) {
    if (IsRunning() || sites.empty()) return;
    ResetSession();
    BatchSites = std::move(sites);
    BatchRequest request;
    request.Sites = BatchSites;
    request.ProgramDir = ProgramDirectory;
    if (!Task->StartBatch(std::move(request))) return;
    ShowRunning(true);
    ProgressLine->BeginBatch(RunClock::now(), BatchSites);
}

bool TForm1::HasBatch() const {
    return !Sites->isHidden() && !IsRunning();
}

void TForm1::BatchFinished() {
    Closing = std::exchange(CloseWhenEnded, false);
    ShowRunning(false);
    Guarded(&TForm1::ShowBatch);
    if (Closing) close();
    Q_EMIT BatchEnded();
}

void TForm1::ShowBatch() {
    BatchResult batch = Task->TakeBatch();
    const std::string stop = batch.StopReason;
    Sites->setGeometry(RichEdit1->geometry());
    Sites->Show(std::move(batch), RunLogPath);
    if (!stop.empty() && !Closing) Box.Show(Title, FromUtf8(stop));
}

void TForm1::SaveBatchReport() {
    if (!HasBatch() || Sites->Batch().Runs.empty()) return;
    // Beside the folder that holds the sites (a drop may leave Edit1 as it was).
    const QFileInfo parent(
        QFileInfo(QDir::cleanPath(FromFileName(Sites->Batch().Runs.front().Site.Folder)))
            .absolutePath());
    const QString suggested =
        QDir(parent.absolutePath()).filePath(parent.fileName() + FromUtf8(ReportNameSuffix));
    QString path;
    if (!SaveChooser->ChooseSaveFile(this, FromUtf8(SaveReportTitle), suggested, path)) return;
    const QString dir = QFileInfo(path).absoluteDir().canonicalPath();
    for (const SiteRun& run : Sites->Batch().Runs)
        if (dir == QDir(FromFileName(run.Site.Folder)).canonicalPath()) {
            Box.Show(Title, FromUtf8(ReportInPhotoFolderRefusal));
            return;
        }
    const std::string error = SaveReportFile(QFile::encodeName(path).toStdString(),
                                             BatchReportFileText(Sites->Batch(), RunLogPath));
    if (!error.empty()) Box.Show(Title, FromUtf8(error) + QStringLiteral("：") + path);
}

void TForm1::FixBatchSites() {
    if (!HasBatch()) return;
    std::vector<std::string> folders = Sites->FixableFolders();
    if (folders.empty()) return;
    if (!Task->StartSiteFixes(std::move(folders))) return;
    ShowRunning(true);
    ProgressLine->Begin(RunClock::now(), RunWork::Fix);
    Sites->raise();
    ProgressLine->raise();
}

void TForm1::BatchFixesFinished() {
    Closing = std::exchange(CloseWhenEnded, false);
    ShowRunning(false);
    Guarded(&TForm1::ShowBatchFixes);
    if (Closing) close();
    Q_EMIT BatchFixEnded();
}

void TForm1::ShowBatchFixes() {
    const std::vector<FixResult> fixes = Task->TakeSiteFixes();
    std::string text;
    for (const FixResult& fix : fixes)
        if (!fix.Cancelled) {
            if (!text.empty()) text += '\n';
            text += FixSummaryText(fix);
        }
    if (!text.empty() && !Closing) Box.Show(Title, FromUtf8(WithoutFinalLineBreak(text)));
}

void TForm1::ResetSession() {
    ForgetRun();
    Report->Clear();
    qolt::ResetSession(Check);
}

void TForm1::Guarded(void (TForm1::*handler)()) {
    Guarded([&] { (this->*handler)(); });
}

void TForm1::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowError(error.what());
    }
}

void TForm1::ShowError(const std::string& text) {
    Box.Show(Title, FromUtf8(ErrorBoxText(text)));
}

}  // namespace qolt
