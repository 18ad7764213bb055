#include <QApplication>
#include <QIcon>

#include "ApplicationTitle.h"
#include "ErrorBox.h"
#include "FolderChooser.h"
#include "QtTranslations.h"
#include "Unit1.h"
#include "log/WindowRunLog.h"
#include "log/qoltLogger.h"
#include "platform/CrashDumps.h"
#include "platform/Path.h"
#include "platform/Program.h"

int main(int argc, char** argv) {
    // Before the password is read: no core file may hold it.
    qolt::KeepOutOfCrashDumps();
    // The run log exists before anything else and outlives the window.
    qolt::RunLog();

    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/photopack.svg")));
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("photopack"));
    qolt::InstallQtChineseTranslations(app);

    // Keeps the masked lines of failed tool runs where an administrator can read them.
    qolt::FormSeams seams;
    const std::string logPath = qolt::WindowRunLogPath();
    if (!logPath.empty() && qolt::OpenWindowRunLog(qolt::RunLog(), logPath))
        seams.RunLogPath = logPath;

    qolt::DialogFolderChooser chooser;
    qolt::MessageErrorBox errorBox;
    const std::string programFile = qolt::ProgramFilePath();
    qolt::TForm1 form(chooser, errorBox, qolt::ExtractFileDir(programFile),
                      qolt::ApplicationTitle(programFile), seams);
    form.show();
    return app.exec();
}
