// The Windows entry point of rar.exe and unrar.exe: the command line arrives
// in UTF-16 and is handed to the program's own main (RarMain.cpp or
// UnrarMain.cpp, compiled as qolt_tool_main) in UTF-8, as on Linux.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/WidePath_win.h"

int qolt_tool_main(int argc, char** argv);

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i) args.push_back(qolt::FromWide(argv[i]));
    std::vector<char*> pointers;
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    // Names are printed in UTF-8; a console shows them right only when told so.
    const UINT consoleCodePage = GetConsoleOutputCP();
    if (consoleCodePage != 0) SetConsoleOutputCP(CP_UTF8);
    const int code = qolt_tool_main(argc, pointers.data());
    if (consoleCodePage != 0) SetConsoleOutputCP(consoleCodePage);
    return code;
}
