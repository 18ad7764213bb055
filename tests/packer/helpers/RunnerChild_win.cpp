// The runner tests' child for Windows: win_runner_child MODE [ARGS...]
//   args           each argument on a line of its own, then the raw command line
//   cwd            the working directory
//   stdin          standard input, byte for byte
//   flood N        N bytes to standard output and N to standard error, interleaved
//   handle H       "open" when the handle value H is valid in this process, else "closed"
//   env NAME       the variable's value, or "<unset>"
//   sleep MS       waits, then prints "woke"
//   exit N         ends with exit code N
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

void Write(HANDLE to, const std::string& bytes) {
    DWORD done = 0;
    WriteFile(to, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (argc < 2) return 2;
    const std::wstring mode = argv[1];
    if (mode == L"args") {
        // Appended piece by piece: "literal" + std::string trips a false GCC 12 restrict warning.
        std::string lines;
        for (int i = 2; i < argc; ++i) {
            lines += '[';
            lines += Utf8(argv[i]);
            lines += "]\n";
        }
        lines += "line:";
        lines += Utf8(GetCommandLineW());
        lines += '\n';
        Write(out, lines);
    } else if (mode == L"cwd") {
        wchar_t dir[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, dir);
        Write(out, Utf8(dir));
    } else if (mode == L"stdin") {
        char buffer[4096];
        DWORD got = 0;
        const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
        while (ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0)
            Write(out, std::string(buffer, got));
    } else if (mode == L"flood" && argc > 2) {
        const long total = std::wcstol(argv[2], nullptr, 10);
        const std::string block(4096, 'o');
        const std::string errBlock(4096, 'e');
        for (long done = 0; done < total; done += 4096) {
            const size_t n = static_cast<size_t>(std::min<long>(4096, total - done));
            DWORD done1 = 0;
            WriteFile(out, block.data(), static_cast<DWORD>(n), &done1, nullptr);
            WriteFile(err, errBlock.data(), static_cast<DWORD>(n), &done1, nullptr);
        }
    } else if (mode == L"handle" && argc > 2) {
        const auto value = static_cast<uintptr_t>(std::wcstoull(argv[2], nullptr, 10));
        DWORD flags = 0;
        Write(out,
              GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) ? "open" : "closed");
    } else if (mode == L"env" && argc > 2) {
        wchar_t value[256];
        const DWORD n = GetEnvironmentVariableW(argv[2], value, 256);
        Write(out, n == 0 ? "<unset>" : Utf8(value));
    } else if (mode == L"sleep" && argc > 2) {
        Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
        Write(out, "woke");
    } else if (mode == L"exit" && argc > 2) {
        return static_cast<int>(std::wcstol(argv[2], nullptr, 10));
    } else {
        return 2;
    }
    return 0;
}
