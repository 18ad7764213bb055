#include "Unit1.h"

#include <sys/stat.h>
#include <QApplication>
#include <QFile>
#include <QFont>
#include <exception>

#include "ErrorBox.h"
#include "FolderChooser.h"
#include "ReportTextEdit.h"
#include "RichEditView.h"
#include "ToolResources.h"
#include "check/ScanFolder.h"
#include "packer/FinishRun.h"
#include "platform/Files.h"
#include "ui_Form1.h"

namespace qolt {
namespace {

constexpr int FormFontPixels = 11;
constexpr int ViewFontPixels = 13;

QFont WithPixelSize(QFont font, int pixels) {
    font.setPixelSize(pixels);
    return font;
}

// The override cursor stacks; this undoes exactly its own push, exceptions included.
class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TForm1::TForm1(FolderChooser& chooser, ErrorBox& errorBox, std::string programDirectory,
               QString applicationTitle, QWidget* parent)
    : QWidget(parent),
      Form(std::make_unique<Ui::Form1>()),
      Chooser(chooser),
      Box(errorBox),
      ProgramDirectory(std::move(programDirectory)),
      Title(std::move(applicationTitle)) {
    Form->setupUi(this);
    Label1 = Form->Label1;
    Edit1 = Form->Edit1;
    Button1 = Form->Button1;
    Button2 = Form->Button2;
    RichEdit1 = Form->RichEdit1;

    // The form file holds the families; pixel sizes cannot be written there.
    setFont(WithPixelSize(font(), FormFontPixels));
    RichEdit1->setFont(WithPixelSize(RichEdit1->font(), ViewFontPixels));

    // A fixed dialog frame: caption and close box only, no sizing.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(696, 344);
    move(235, 316);

    Report = std::make_unique<RichEditView>(*RichEdit1);
    connect(Button1, &QPushButton::clicked, this, [this] { Guarded(&TForm1::Button1Click); });
    connect(Button2, &QPushButton::clicked, this, [this] { Guarded(&TForm1::Button2Click); });

    Guarded(&TForm1::FormCreate);
}

TForm1::~TForm1() = default;

ReportView& TForm1::View() {
    return *Report;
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
    QString directory;
    if (!Chooser.BrowseForFolder(QStringLiteral("请指定文件夹"), QString(), directory)) return;
    Edit1->setText(directory);
    Report->Clear();
    Button2->setEnabled(true);
}

void TForm1::Button2Click() {
    PackOutcome outcome;
    {
        const WaitCursor wait;
        ResetSession();
        // The file system's own encoding, the inverse of what the chooser decoded.
        const std::string folder =
            ScanFolder(Check, QFile::encodeName(Edit1->text()).toStdString());
        outcome = FinishRun(Check, folder, *Report, ProgramDirectory);
    }
    if (!outcome.Reason.empty()) Box.Show(Title, FromUtf8(outcome.Reason));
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
