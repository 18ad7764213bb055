// A large report goes into the Win32 window while its message loop keeps turning,
// and the progress line says what is happening meanwhile.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "WindowTestSupport.h"
#include "check/PhotoChecks.h"
#include "run-model/WriteReport.h"

namespace qolt {
namespace {

using namespace wintest;

CheckSession ManyFailures(int entries) {
    CheckSession session;
    for (int i = 0; i < entries; ++i)
        ClassifyPhoto(session, "C:\\不在\\考生" + std::to_string(100000 + i) + ".txt");
    return session;
}

// A timer of a window of its own on the test's thread: each tick is a turn of the
// message loop, and notes what the window showed then.
class LoopProbe {
  public:
    LoopProbe(HWND progress, HWND report) : Progress(progress), Report(report) {
        Window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetTimer(Window, 1, USER_TIMER_MINIMUM, &LoopProbe::Tick);
    }
    ~LoopProbe() {
        KillTimer(Window, 1);
        DestroyWindow(Window);
    }

    int TurnsWhileFilling = 0;
    std::set<int> ReportLengthsWhileFilling;

  private:
    static void CALLBACK Tick(HWND window, UINT, UINT_PTR, DWORD) {
        auto* probe = reinterpret_cast<LoopProbe*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (!Shown(probe->Progress) || WindowTextUtf8(probe->Progress) != "正在显示报告…") return;
        ++probe->TurnsWhileFilling;
        probe->ReportLengthsWhileFilling.insert(GetWindowTextLengthW(probe->Report));
    }

    HWND Window = nullptr;
    HWND Progress;
    HWND Report;
};

TEST_F(Win32Window, ALargeReportIsAddedWhileTheMessageLoopTurns) {
    constexpr int Entries = 100000;
    const CheckSession session = ManyFailures(Entries);
    WindowSeams seams;
    seams.Operation = [&session](const CheckAndPackRequest& request) {
        CheckAndPackResult result;
        result.Session = session;
        result.Folder = request.Folder + "\\";
        return result;
    };
    bool ended = false;
    seams.RunEnded = [&ended] { ended = true; };
    const auto window = Open(std::move(seams));
    Picker.Answer = Photos.Path();
    Click(*window, IDC_BUTTON1);
    {
        LoopProbe probe(window->ProgressLine, window->RichEdit1);
        Click(*window, IDC_BUTTON2);
        ASSERT_TRUE(PumpUntil(ended));
        // Slices of at most a few thousand lines, and a turn of the loop between them.
        EXPECT_GE(probe.TurnsWhileFilling, Entries / 2000 - 1);
        EXPECT_GE(probe.ReportLengthsWhileFilling.size(), size_t{Entries / 2000 - 1})
            << "the report grew between turns, not all at once at the end";
    }

    MemoryReportView direct;
    WriteReport(session, PackOutcome{}, direct);
    EXPECT_EQ(window->View().Text().substr(0, direct.Text().size()), direct.Text());
    EXPECT_EQ(RichEditText(window->RichEdit1).substr(0, direct.Text().size()), direct.Text());
    EXPECT_FALSE(Shown(window->ProgressLine));
    EXPECT_TRUE(IsWindowEnabled(window->Button2));
}

// The scan for fixable photos reads beside the fill and may outlast it; a new run
// started meanwhile neither waits for it nor is answered by it.
TEST_F(Win32Window, ANewRunDoesNotWaitForTheEarlierRunsScanForFixablePhotos) {
    WindowSeams seams;
    seams.Operation = [](const CheckAndPackRequest& request) {
        CheckAndPackResult result;
        ClassifyPhoto(result.Session, request.Folder + "\\备注.txt");
        result.Folder = request.Folder + "\\";
        return result;
    };
    std::atomic<int> scans{0};
    std::atomic<bool> released{false};
    std::atomic<bool> firstSawTheRelease{false};
    seams.Fixable = [&](const std::string&, const std::vector<ReportEntry>&) {
        if (++scans > 1) return false;
        // A slow folder: the scan ends when the test lets it, or gives up.
        for (int i = 0; i < 1000 && !released; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        firstSawTheRelease = released.load();
        return true;
    };
    int ended = 0;
    seams.RunEnded = [&ended] { ++ended; };
    const auto window = Open(std::move(seams));
    Picker.Answer = Photos.Path();
    Click(*window, IDC_BUTTON1);
    Click(*window, IDC_BUTTON2);
    ASSERT_TRUE(PumpUntil([&] { return scans == 1 && IsWindowEnabled(window->Button2); }));

    Click(*window, IDC_BUTTON2);
    ASSERT_TRUE(PumpUntil([&] { return scans == 2; }));
    released = true;
    ASSERT_TRUE(PumpUntil([&] { return ended == 1 && !window->IsRunning(); }));
    EXPECT_TRUE(firstSawTheRelease) << "the second run waited for the first one's scan";
    EXPECT_TRUE(Question.Asked.empty()) << "the earlier run's answer offered a fix";
}

}  // namespace
}  // namespace qolt
