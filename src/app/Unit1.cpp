#include "Unit1.h"

#include <sys/stat.h>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFont>
#include <QMimeData>
#include <QSettings>
#include <exception>
#include <utility>

#include "ErrorBox.h"
#include "FolderChoice.h"
#include "FolderChooser.h"
#include "QuestionBox.h"
#include "ReportTextEdit.h"
#include "RichEditView.h"
#include "RunOutcomeText.h"
#include "RunProgressLine.h"
#include "ScreenLayout.h"
#include "ToolResources.h"
#include "check/WriteReport.h"
#include "platform/Files.h"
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

const QString LastFolderKey = QStringLiteral("Browse/LastFolder");

QFont WithPixelSize(QFont font, int pixels) {
    font.setPixelSize(pixels);
    return font;
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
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
      ProgramDirectory(std::move(programDirectory)),
      Title(std::move(applicationTitle)),
      RunLogPath(std::move(seams.RunLogPath)) {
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
    if (!seams.Operation) seams.Operation = CheckAndPack;
    Task = std::make_unique<RunTask>(std::move(seams.Operation));

    // The form file holds the families; pixel sizes cannot be written there.
    setFont(WithPixelSize(font(), FormFontPixels));
    RichEdit1->setFont(WithPixelSize(RichEdit1->font(), ViewFontPixels));

    // A fixed dialog frame: caption and close box only, no sizing.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(ClientSize);
    const ApplicationScreens applicationScreens;
    const ScreenLayout& screens = seams.Screens ? *seams.Screens : applicationScreens;
    move(ChooseWindowPosition(screens.AvailableGeometries(), screens.PointerPosition(), ClientSize,
                              AssumedFrame, DesignedPosition));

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
    setTabOrder(RichEdit1, ProgressLine->CancelButton);

    Report = std::make_unique<RichEditView>(*RichEdit1);
    connect(Button1, &QPushButton::clicked, this, [this] { Guarded(&TForm1::Button1Click); });
    connect(Button2, &QPushButton::clicked, this, [this] { Guarded(&TForm1::Button2Click); });
    connect(ProgressLine->CancelButton, &QPushButton::clicked, this, &TForm1::CancelRun);
    connect(Task.get(), &RunTask::Progressed, this, &TForm1::Progressed);
    connect(Task.get(), &RunTask::Finished, this, &TForm1::Finished);

    Guarded(&TForm1::FormCreate);
}

TForm1::~TForm1() = default;

ReportView& TForm1::View() {
    return *Report;
}

bool TForm1::IsRunning() const {
    return Task->IsRunning();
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
    const QString start = BrowseStartFolder(Settings->value(LastFolderKey).toString());
    QString directory;
    if (!Chooser.BrowseForFolder(QStringLiteral("请指定文件夹"), start, directory)) return;
    TakeFolder(directory);
}

void TForm1::TakeFolder(const QString& folder) {
    Edit1->setText(folder);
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
    ShowRunning(true);
    Task->Start(std::move(request));
}

void TForm1::CancelRun() {
    if (!IsRunning()) return;
    Task->Cancel();
    ProgressLine->ShowCancelling();
}

void TForm1::ShowRunning(bool running) {
    if (running) {
        RefocusCheck = Button2->hasFocus();
        // Away from the buttons before they go grey, and not onto 取消, so that a
        // second Return does not stop the run it started.
        RichEdit1->setFocus();
        ProgressLine->Begin(RunClock::now());
    } else {
        ProgressLine->End();
    }
    Button1->setEnabled(!running);
    Button2->setEnabled(!running);
    if (!running && RefocusCheck) Button2->setFocus();
}

void TForm1::Progressed(const RunProgress& progress) {
    ProgressLine->Update(progress, RunClock::now());
}

void TForm1::Finished() {
    ShowRunning(false);
    Closing = std::exchange(CloseWhenEnded, false);
    Guarded(&TForm1::ShowResult);
    if (Closing) close();
    Q_EMIT RunEnded();
}

void TForm1::ShowResult() {
    CheckAndPackResult result = Task->TakeResult();
    Check = std::move(result.Session);
    WriteReport(Check, result.Outcome, *Report);

    // Below the report's own lines, which stay as they are.
    const RunOutcomeText outcome = DescribeOutcome(result, RunLogPath);
    if (!outcome.Reason.empty()) {
        const size_t start = Report->Text().size();
        Report->AddLine(outcome.Reason);
        Report->ColourRange(start, outcome.Reason.size(), ReportRed);
    }
    for (const std::string& notice : outcome.Notices) Report->AddLine(notice);

    if (outcome.ShowInBox && !Closing) {
        std::string text = outcome.Reason;
        for (const std::string& notice : outcome.Notices) text += "\n" + notice;
        Box.Show(Title, FromUtf8(text));
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!IsRunning()) {
        event->accept();
        return;
    }
    event->ignore();
    if (CloseWhenEnded) return;  // already stopping; it closes when the run has ended
    const bool stop =
        Question->Ask(this, Title, QStringLiteral("正在检查并压包。要取消这次运行并关闭窗口吗？"));
    if (!stop) return;
    if (!IsRunning()) {  // it ended while the question was open
        event->accept();
        return;
    }
    CloseWhenEnded = true;
    CancelRun();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!IsRunning() && DroppedFolder(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (!IsRunning() && DroppedFolder(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TForm1::dropEvent(QDropEvent* event) {
    const std::optional<QString> folder = DroppedFolder(*event->mimeData());
    if (IsRunning() || !folder) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    TakeFolder(*folder);
}

void TForm1::ResetSession() {
    Report->Clear();
    qolt::ResetSession(Check);
}

void TForm1::Guarded(void (TForm1::*handler)()) {
    try {
        (this->*handler)();
    } catch (const std::exception& error) {
        ShowError(error.what());
    }
}

void TForm1::ShowError(const std::string& text) {
    Box.Show(Title, FromUtf8(ErrorBoxText(text)));
}

}  // namespace qolt
