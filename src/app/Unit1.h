#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <string>

#include "check/CheckSession.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class Form1;
}

namespace qolt {

class ErrorBox;
class FolderChooser;
class ReportTextEdit;
class ReportView;
class RichEditView;

// The main window. Construction loads the form and runs FormCreate; an error
// escaping FormCreate or a command is shown in the error box and the window
// carries on.
class TForm1 : public QWidget {
    Q_OBJECT

  public:
    // programDirectory ends with the delimiter; the tools live in its "bin/".
    // The chooser and the box must outlive the window.
    TForm1(FolderChooser& chooser, ErrorBox& errorBox, std::string programDirectory,
           QString applicationTitle, QWidget* parent = nullptr);
    ~TForm1() override;

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    ReportTextEdit* RichEdit1 = nullptr;

    const CheckSession& Session() const { return Check; }
    ReportView& View();

    void FormCreate();
    // Creates the tools directory when missing and provisions each tool that is
    // missing from it; the first tool that cannot be provisioned throws.
    void ProvisionTools();
    void Button1Click();
    void Button2Click();

  private:
    void ResetSession();
    // Runs a handler; an error it raises goes to the error box.
    void Guarded(void (TForm1::*handler)());
    void ShowError(const std::string& text);

    std::unique_ptr<Ui::Form1> Form;
    std::unique_ptr<RichEditView> Report;
    FolderChooser& Chooser;
    ErrorBox& Box;
    std::string ProgramDirectory;
    QString Title;
    CheckSession Check;
};

}  // namespace qolt
