#include <QApplication>
#include <QIcon>

#include "ApplicationTitle.h"
#include "ErrorBox.h"
#include "FolderChooser.h"
#include "Unit1.h"
#include "log/qoltLogger.h"
#include "platform/Path.h"
#include "platform/Program.h"

int main(int argc, char** argv) {
    // The run log exists before anything else and outlives the window.
    qolt::RunLog();

    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/photopack.svg")));
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("photopack"));

    qolt::DialogFolderChooser chooser;
    qolt::MessageErrorBox errorBox;
    const std::string programFile = qolt::ProgramFilePath();
    qolt::TForm1 form(chooser, errorBox, qolt::ExtractFileDir(programFile),
                      qolt::ApplicationTitle(programFile));
    form.show();
    return app.exec();
}
