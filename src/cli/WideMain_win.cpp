// The Windows entry point of photopack-cli.exe: the command line arrives in
// UTF-16 and is handed to main (main.cpp, compiled as qolt_cli_main) in UTF-8,
// as on Linux. Unlike the tools' entry point it leaves the console alone:
// PrepareConsoleOutput sets its code page and puts back the one it found, at
// exit, after everything this one could restore.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/WidePath_win.h"

int qolt_cli_main(int argc, char** argv);

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i) args.push_back(qolt::FromWide(argv[i]));
    std::vector<char*> pointers;
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    return qolt_cli_main(argc, pointers.data());
}
