// The command line arrives in UTF-16 and is handed to the program in UTF-8, as on Linux.
#include <string>
#include <vector>

#include "Utf8Main.h"
#include "WidePath_win.h"

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i) args.push_back(qolt::FromWide(argv[i]));
    std::vector<char*> pointers;
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    return qolt::Utf8Main(argc, pointers.data());
}
