#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <string>

#include "RunTask.h"
#include "check/CheckSession.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;

namespace Ui {
class Form1;
}

namespace qolt {

class ErrorBox;
class FolderChooser;
class QuestionBox;
class ReportTextEdit;
class ReportView;
class RichEditView;
class RunProgressLine;
class ScreenLayout;

// What the window asks of its surroundings beyond the chooser and the error box.
// Each member may stay empty; the program's own is used then. Whatever is given
// must outlive the window.
struct FormSeams {
    QuestionBox* Question = nullptr;        // the close-during-a-run question
    const ScreenLayout* Screens = nullptr;  // where the window opens
    RunOperation Operation;                 // the run; CheckAndPack
    QSettings* Settings = nullptr;          // the remembered folder; the user's settings
    std::string RunLogPath;                 // the open run log, named when a tool failed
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

  Q_SIGNALS:
    // A run has ended and its report is written.
    void RunEnded();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void ResetSession();
    void TakeFolder(const QString& folder);
    void ShowRunning(bool running);
    void Progressed(const RunProgress& progress);
    void Finished();
    void ShowResult();
    // Runs a handler; an error it raises goes to the error box.
    void Guarded(void (TForm1::*handler)());
    void ShowError(const std::string& text);

    std::unique_ptr<Ui::Form1> Form;
    std::unique_ptr<RichEditView> Report;
    FolderChooser& Chooser;
    ErrorBox& Box;
    std::unique_ptr<QuestionBox> OwnQuestion;
    QuestionBox* Question;
    std::unique_ptr<QSettings> OwnSettings;
    QSettings* Settings;
    std::string ProgramDirectory;
    QString Title;
    std::string RunLogPath;
    CheckSession Check;
    bool CloseWhenEnded = false;
    bool Closing = false;
    bool RefocusCheck = false;
    // Last, so that a run still going ends before anything it reports to is gone.
    std::unique_ptr<RunTask> Task;
};

}  // namespace qolt
