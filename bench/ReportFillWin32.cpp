// bench-report-fill-win32 FOLDER... [--cli PHOTOPACK-CLI.EXE] [--rounds N]: the Win32
// window's check of each folder of failures, from the click on 检查并压包 until
// the whole report is shown, side by side with photopack-cli.exe checking the
// same folder (alternating, its output to NUL), each round in a new window. The
// window's thread runs its own message loop, as the program's does, waiting at
// most 1 ms between turns when idle; each message dispatched is timed. Prints, per folder:
//   fill LINES cli SECONDS window SECONDS gap MS p50 MS p90 MS slices N
// (medians of the rounds; LINES the report's lines in the view; gap the longest
// between two turns of all rounds, p50 and p90 the median and the 90th
// percentile of each round's longest), then
//   slice LINES ms MIN MEDIAN MAX
// over every slice of every round (a slice: one turn of the fill's timer), and
//   worst LINES gap MS at MS step MS KIND untimed MS
// for the longest gap: when it began after the click, its longest message and
// the time in it outside any message.
#include <richedit.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "app-win32/FolderPicker.h"
#include "app-win32/MainWindow.h"
#include "app-win32/RichEditReportView.h"
#include "app-win32/resource.h"
#include "platform/WidePath_win.h"

namespace {

// The fill's timer in the window (MainWindow.cpp).
constexpr UINT_PTR FillTimerId = 2;

class NoFolder : public qolt::FolderPicker {
  public:
    bool PickFolder(HWND, const std::wstring&, const std::string&, std::string&) override {
        return false;
    }
};

class PrintedErrors : public qolt::ErrorBox {
  public:
    void Show(HWND, const std::wstring&, const std::string& text) override {
        std::fprintf(stderr, "bench-report-fill-win32: box: %s\n", text.c_str());
    }
};

// Declines the offer to fix that follows a report of failures.
class SayNo : public qolt::QuestionBox {
  public:
    bool Ask(HWND, const std::wstring&, const std::string&) override { return false; }
};

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double CliSeconds(const std::wstring& cli, const std::wstring& folder) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = nul;
    startup.hStdError = nul;
    std::wstring commandLine = L"\"" + cli + L"\" --color=never \"" + folder + L"\"";
    PROCESS_INFORMATION process{};
    const double begun = Now();
    if (!CreateProcessW(cli.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &process)) {
        std::fprintf(stderr, "bench-report-fill-win32: cannot start photopack-cli\n");
        std::exit(1);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    const double seconds = Now() - begun;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(nul);
    return seconds;
}

struct Step {
    double Start = 0;
    double Length = 0;
    UINT Message = 0;
    WPARAM Param = 0;
};

struct WindowRound {
    double Seconds = 0;
    double LongestGap = 0;
    double GapStart = 0;
    std::vector<Step> Steps;
};

std::string KindOf(const Step& step) {
    if (step.Message == WM_TIMER && step.Param == FillTimerId) return "WM_TIMER(fill)";
    switch (step.Message) {
        case WM_TIMER:
            return "WM_TIMER";
        case WM_PAINT:
            return "WM_PAINT";
        case WM_COMMAND:
            return "WM_COMMAND(click)";
        default:
            break;
    }
    char name[32];
    std::snprintf(name, sizeof name, "message 0x%04X", step.Message);
    return name;
}

// Until the whole report is shown: the window is no longer running (the offer
// to fix, which waits for a scan of its own, is not waited for).
WindowRound WindowSeconds(qolt::MainWindow& window, const std::wstring& folder) {
    SetWindowTextW(window.Edit1, folder.c_str());
    WindowRound round;
    const double begun = Now();
    double lastTurn = 0;
    const auto turned = [&](double now) {
        if (now - lastTurn > round.LongestGap) {
            round.LongestGap = now - lastTurn;
            round.GapStart = lastTurn;
        }
        lastTurn = now;
    };
    // The click, as the dialog gets it: a step of its own.
    SendMessageW(window.Form1, WM_COMMAND, MAKEWPARAM(IDC_BUTTON2, BN_CLICKED),
                 reinterpret_cast<LPARAM>(window.Button2));
    round.Steps.push_back({0, Now() - begun, WM_COMMAND, 0});
    turned(Now() - begun);
    if (!window.IsRunning()) {
        std::fprintf(stderr, "bench-report-fill-win32: no run started\n");
        std::exit(1);
    }
    while (window.IsRunning()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
        MSG message;
        while (window.IsRunning() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            const double start = Now() - begun;
            if (!IsDialogMessageW(window.Form1, &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            const double length = Now() - begun - start;
            if (length >= 0.001 || (message.message == WM_TIMER && message.wParam == FillTimerId))
                round.Steps.push_back({start, length, message.message, message.wParam});
            // Each message is a turn, as in the program's GetMessage loop.
            turned(Now() - begun);
        }
        turned(Now() - begun);
    }
    round.Seconds = Now() - begun;
    return round;
}

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const size_t at = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

size_t ReportLines(qolt::MainWindow& window) {
    const std::string text = window.View().Text();
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::wstring> folders;
    std::wstring cli;
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--cli") == 0 && i + 1 < argc)
            cli = argv[++i];
        else if (std::wcscmp(argv[i], L"--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, _wtoi(argv[++i]));
        else
            folders.emplace_back(argv[i]);
    }
    if (folders.empty() || cli.empty()) {
        std::fprintf(stderr,
                     "usage: bench-report-fill-win32 FOLDER... --cli PHOTOPACK-CLI.EXE "
                     "[--rounds N]\n");
        return 2;
    }
    LoadLibraryW(L"Msftedit.dll");
    // A new prefix may not have made its temporary folder yet.
    wchar_t temp[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, temp)) CreateDirectoryW(temp, nullptr);
    std::wstring program = std::wstring(temp) + L"bench-report-fill-win32\\";
    CreateDirectoryW(program.c_str(), nullptr);

    NoFolder picker;
    PrintedErrors box;
    SayNo no;
    // A window of its own for each round: under wine, clearing a RichEdit of
    // many lines costs time that grows with the square of its lines, which
    // would swamp the fill measured here.
    const auto openWindow = [&] {
        qolt::WindowSeams seams;
        seams.Question = &no;
        seams.SettingsKey = L"Software\\photopack-bench";
        auto window = std::make_unique<qolt::MainWindow>(GetModuleHandleW(nullptr), picker, box,
                                                         qolt::FromWide(program), L"Photopack",
                                                         std::move(seams));
        ShowWindow(window->Form1, SW_SHOWNORMAL);
        return window;
    };

    for (const std::wstring& folder : folders) {
        std::vector<double> cliTimes, windowTimes, gaps, sliceMs;
        WindowRound worst;
        size_t lines = 0;
        size_t slices = 0;
        // Alternating, so that both see the same state of the caches.
        for (int round = 0; round < rounds; ++round) {
            cliTimes.push_back(CliSeconds(cli, folder));
            const std::unique_ptr<qolt::MainWindow> window = openWindow();
            WindowRound w = WindowSeconds(*window, folder);
            windowTimes.push_back(w.Seconds);
            gaps.push_back(w.LongestGap * 1e3);
            for (const Step& step : w.Steps)
                if (step.Message == WM_TIMER && step.Param == FillTimerId) {
                    sliceMs.push_back(step.Length * 1e3);
                    ++slices;
                }
            if (w.LongestGap >= worst.LongestGap) worst = std::move(w);
            lines = ReportLines(*window);
            DestroyWindow(window->Form1);
        }
        std::printf("fill %zu cli %.3f window %.3f gap %.1f p50 %.1f p90 %.1f slices %zu\n", lines,
                    Percentile(cliTimes, 0.5), Percentile(windowTimes, 0.5), worst.LongestGap * 1e3,
                    Percentile(gaps, 0.5), Percentile(gaps, 0.9),
                    slices / static_cast<size_t>(rounds));
        if (!sliceMs.empty())
            std::printf("slice %zu ms %.1f %.1f %.1f\n", lines, Percentile(sliceMs, 0),
                        Percentile(sliceMs, 0.5), Percentile(sliceMs, 1));
        const Step* longest = nullptr;
        double inSteps = 0;
        for (const Step& step : worst.Steps) {
            if (step.Start < worst.GapStart || step.Start >= worst.GapStart + worst.LongestGap)
                continue;
            inSteps += step.Length;
            if (!longest || step.Length > longest->Length) longest = &step;
        }
        std::printf(
            "worst %zu gap %.1f at %.1f step %.1f %s untimed %.1f\n", lines, worst.LongestGap * 1e3,
            worst.GapStart * 1e3, longest ? longest->Length * 1e3 : 0.0,
            longest ? KindOf(*longest).c_str() : "none", (worst.LongestGap - inSteps) * 1e3);
        std::fflush(stdout);
    }
    return 0;
}
