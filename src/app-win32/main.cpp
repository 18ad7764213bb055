#include <objbase.h>
#include <windows.h>

#include <utility>

#include "FolderPicker.h"
#include "MainWindow.h"
#include "log/WindowRunLog.h"
#include "log/qoltLogger.h"
#include "platform/CrashDumps.h"
#include "platform/Path.h"
#include "platform/Program.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    // Before the password is read: no crash report may carry it away.
    qolt::KeepOutOfCrashDumps();
    // The run log exists before anything else and outlives the window.
    qolt::RunLog();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // The RICHEDIT50W class of the report view.
    if (!LoadLibraryW(L"Msftedit.dll")) {
        MessageBoxW(nullptr, L"MSFTEDIT.DLL cannot be loaded.", L"Photopack", MB_OK | MB_ICONERROR);
        return 1;
    }
    const std::string programFile = qolt::ProgramFilePath();
    // Keeps the masked lines of failed tool runs where an administrator can read them.
    qolt::WindowSeams seams;
    const std::string logPath = qolt::WindowRunLogPath();
    if (!logPath.empty() && qolt::OpenWindowRunLog(qolt::RunLog(), logPath))
        seams.RunLogPath = logPath;
    qolt::ShellFolderPicker picker;
    qolt::MessageErrorBox box;
    int exitCode = 0;
    {
        qolt::MainWindow window(instance, picker, box, qolt::ExtractFileDir(programFile),
                                qolt::ApplicationTitle(programFile), std::move(seams));
        ShowWindow(window.Form1, show);
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (!window.Form1 || !IsDialogMessageW(window.Form1, &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        exitCode = static_cast<int>(message.wParam);
    }
    CoUninitialize();
    return exitCode;
}
