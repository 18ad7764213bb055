// After a fix, the Win32 window puts the corrected photos in the original's
// place: the program's own message boxes answered by a click where a mouse
// would press their buttons, the folders renamed for real, and refusals when
// a name is taken or another program holds a folder open.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "JpegFixtures.h"
#include "WinTempDir.h"
#include "WindowTestSupport.h"
#include "app-win32/FolderPicker.h"
#include "app-win32/MainWindow.h"
#include "app-win32/PackedBar.h"
#include "app-win32/resource.h"
#include "check/PhotoChecks.h"
#include "platform/SharingRetry_win.h"
#include "platform/WidePath_win.h"

namespace qolt {
namespace {

using namespace wintest;

// The message box's text control, as both Windows and wine number it.
constexpr int BoxTextId = 0xFFFF;

// Answers the thread's message boxes in turn by pressing the given button
// (IDYES, IDNO, IDOK) where the mouse finds it, recording each box's text.
// BeforeAnswer runs with the box's index while the box is open.
class ClickingBoxes {
  public:
    explicit ClickingBoxes(std::vector<int> buttons) : Buttons(std::move(buttons)) {
        Current = this;
        Timer = SetTimer(nullptr, 0, 50, Tick);
    }
    ~ClickingBoxes() {
        KillTimer(nullptr, Timer);
        Current = nullptr;
    }
    ClickingBoxes(const ClickingBoxes&) = delete;
    ClickingBoxes& operator=(const ClickingBoxes&) = delete;

    std::vector<std::string> Texts;
    std::vector<std::wstring> Titles;
    std::function<void(size_t)> BeforeAnswer;
    bool Missed = false;  // a button was not where the mouse would find it, or none was left

  private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (Current) Current->Look();
    }

    void Look() {
        if (Answering && IsWindow(Answering)) return;  // the last click is still on its way
        Answering = nullptr;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM self) -> BOOL {
                wchar_t kind[16] = {};
                GetClassNameW(window, kind, 16);
                if (std::wstring(kind) != L"#32770" || !IsWindowVisible(window) ||
                    !GetDlgItem(window, BoxTextId))
                    return TRUE;
                reinterpret_cast<ClickingBoxes*>(self)->Answer(window);
                return FALSE;
            },
            reinterpret_cast<LPARAM>(this));
    }

    void Answer(HWND box) {
        Answering = box;
        Texts.push_back(WindowTextUtf8(GetDlgItem(box, BoxTextId)));
        wchar_t title[64] = {};
        GetWindowTextW(box, title, 64);
        Titles.emplace_back(title);
        const size_t index = Texts.size() - 1;
        if (BeforeAnswer) BeforeAnswer(index);
        const HWND button = index < Buttons.size() ? GetDlgItem(box, Buttons[index]) : nullptr;
        if (!button) {
            Missed = true;
            PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        if (ClickAt(box, CentreInDialog(box, button)) != button) Missed = true;
    }

    static inline ClickingBoxes* Current = nullptr;
    std::vector<int> Buttons;
    UINT_PTR Timer = 0;
    HWND Answering = nullptr;
};

// Another program holding folder open without FILE_SHARE_DELETE, until destroyed.
class FolderHolder {
  public:
    explicit FolderHolder(const std::string& folder) {
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring program(self);
        program.replace(program.find_last_of(L'\\') + 1, std::wstring::npos, L"folder-holder.exe");
        std::wstring eventName = L"qolt-folder-held-";
        eventName +=
            std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
        const HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
        std::wstring line = L"\"" + program + L"\" \"" + WidePath(folder) + L"\" " + eventName;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           nullptr, &startup, &started)) {
            CloseHandle(started.hThread);
            Process = started.hProcess;
            const HANDLE waits[] = {opened, Process};
            Holding = WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
        }
        CloseHandle(opened);
    }
    ~FolderHolder() {
        if (!Process) return;
        TerminateProcess(Process, 0);
        WaitForSingleObject(Process, 30000);
        CloseHandle(Process);
    }
    FolderHolder(const FolderHolder&) = delete;
    FolderHolder& operator=(const FolderHolder&) = delete;

    bool Holding = false;

  private:
    HANDLE Process = nullptr;
};

bool Exists(const std::string& path) {
    return GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// An exam site's folder among others: one photo that passes, and one too large
// until the fix writes it anew, so the site packs only once corrected.
struct Site {
    Site() {
        MakeWinDirectory(Folder);
        WriteWinFile(Folder + "\\good.jpg", Good);
        WriteWinFile(Folder + "\\张三.jpg", Large);
    }
    WinTempDir Parent{"考点"};
    const std::string Folder = Parent / "第一批";
    const std::string Corrected = Folder + "_修正";
    const std::string Kept = Folder + "_原始";
    const std::string Good = MakeJpeg({.Width = 390, .Height = 567});
    const std::string Large = test::PadToSize(Good, 1100 * 1024);

    // Both folders as the fix left them: the original under its own name, the
    // corrected copy beside it, nothing kept aside.
    void ExpectAsTheFixLeftThem() const {
        EXPECT_EQ(ReadWholeFile(Folder + "\\张三.jpg"), Large);
        EXPECT_EQ(test::WinListedNames(Corrected),
                  (std::vector<std::string>{"good.jpg", "张三.jpg"}));
        EXPECT_FALSE(Exists(Kept));
    }
};

class PutInPlaceWindow : public Win32Window {
  protected:
    // The window with the program's own boxes, not the fixture's primed ones;
    // fixes counts the fixes that have ended, runs the runs.
    std::unique_ptr<MainWindow> OpenWithRealBoxes(const std::string& folder) {
        WindowSeams seams;
        seams.Question = &RealQuestion;
        seams.SettingsKey = SettingsKey;
        seams.Home = [this] { return Program.Path(); };
        seams.RunEnded = [this] { ++Runs; };
        seams.FixEnded = [this] { ++Fixes; };
        seams.PutInPlaceEnded = [this] { ++Placements; };
        auto window = std::make_unique<MainWindow>(GetModuleHandleW(nullptr), Picker, RealBox,
                                                   ProgramDir, L"Photopack", std::move(seams));
        Picker.Answer = folder;
        Click(*window, IDC_BUTTON1);
        Click(*window, IDC_BUTTON2);
        return window;
    }

    MessageQuestionBox RealQuestion;
    MessageErrorBox RealBox;
    int Runs = 0;
    int Fixes = 0;
    int Placements = 0;
};

// Keeps the sharing-retry budget for the test, and gives the old one back.
class RetryBudget {
  public:
    explicit RetryBudget(std::chrono::milliseconds budget) : Old(SharingRetryBudget()) {
        SetSharingRetryBudget(budget);
    }
    ~RetryBudget() { SetSharingRetryBudget(Old); }
    RetryBudget(const RetryBudget&) = delete;
    RetryBudget& operator=(const RetryBudget&) = delete;

  private:
    std::chrono::milliseconds Old;
};

// Another thread that, as the desktop would, asks the window for a control's
// text after a while, and gives it a bound to answer in: whether it answered,
// and the text it gave then.
class Probe {
  public:
    void Start(HWND control, std::chrono::milliseconds after, UINT boundMs) {
        Asking = std::thread([=, this] {
            std::this_thread::sleep_for(after);
            wchar_t text[256] = {};
            DWORD_PTR copied = 0;
            Answered = SendMessageTimeoutW(control, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text),
                                           SMTO_NORMAL, boundMs, &copied) != 0;
            if (Answered) Text = FromWide(std::wstring(text, copied));
            Done = true;
        });
    }
    ~Probe() {
        if (Asking.joinable()) Asking.join();
    }

    std::atomic<bool> Done{false};
    // Read once Done.
    bool Answered = false;
    std::string Text;

  private:
    std::thread Asking;
};

const std::string Offer =
    "有 1 个文件未通过检查。要修正照片吗？\n\n修正后的照片另存到所选文件夹旁的新文件夹，"
    "原来的照片不会改动。";
const std::string PutInPlaceOffer =
    "\n\n要用修正后的照片替换原来的照片文件夹吗？原来的文件夹改名为“第一批_原始”保留，"
    "不会删除；修正后的照片放到“第一批”，然后检查并压包，生成“第一批.uif”。";

TEST_F(PutInPlaceWindow, OnYesTheOriginalIsKeptAndTheCorrectedPhotosPackUnderTheFoldersName) {
    Site site;
    ClickingBoxes boxes({IDYES, IDYES});
    const auto window = OpenWithRealBoxes(site.Folder);
    ASSERT_TRUE(PumpUntil([&] { return Runs == 2 && !window->IsRunning(); }));

    EXPECT_FALSE(boxes.Missed);
    ASSERT_EQ(boxes.Texts.size(), 2u);  // nothing left to fix after the second run
    EXPECT_EQ(boxes.Titles, (std::vector<std::wstring>{L"Photopack", L"Photopack"}));
    EXPECT_EQ(boxes.Texts[0], Offer);
    EXPECT_TRUE(boxes.Texts[1].starts_with("已修正 1 张，原样复制 1 张，无法修正 0 张。"))
        << boxes.Texts[1];
    EXPECT_TRUE(boxes.Texts[1].ends_with(PutInPlaceOffer)) << boxes.Texts[1];

    // The original, kept as it was beside the corrected photos, which took its name.
    EXPECT_EQ(test::WinListedNames(site.Kept), (std::vector<std::string>{"good.jpg", "张三.jpg"}));
    EXPECT_EQ(ReadWholeFile(site.Kept + "\\张三.jpg"), site.Large);
    EXPECT_EQ(ReadWholeFile(site.Kept + "\\good.jpg"), site.Good);
    EXPECT_EQ(test::WinListedNames(site.Folder),
              (std::vector<std::string>{"good.jpg", "张三.jpg"}));
    EXPECT_LT(ReadWholeFile(site.Folder + "\\张三.jpg").size(), MaxPhotoBytes);
    EXPECT_FALSE(Exists(site.Corrected));
    // And what was checked and packed is that folder, under the site's own name.
    EXPECT_EQ(WindowTextUtf8(window->Edit1), site.Folder);
    EXPECT_EQ(window->Session().PassCount, 2);
    EXPECT_EQ(window->Session().FailCount, 0);
    ASSERT_TRUE(window->HasArchive());
    EXPECT_EQ(WindowTextUtf8(window->Packed().Text), "压缩包：第一批.uif");
    EXPECT_TRUE(Exists(site.Folder + ".uif"));
    EXPECT_FALSE(Exists(site.Corrected + ".uif"));
    EXPECT_FALSE(Exists(site.Kept + ".uif"));
    EXPECT_EQ(Fixes, 1);
}

// Refused with the reason in the error box, each folder as it was, nothing packed.
TEST_F(PutInPlaceWindow, ATakenNameOrAFolderAnotherProgramHoldsIsRefusedAndNothingMoves) {
    enum class Held { None, Original, Corrected };
    struct Case {
        const char* Name;
        bool KeptNameTaken;
        Held Holder;
        std::string Reason;  // {F}, {K} for the folder's and the kept name's paths
    };
    const std::vector<Case> cases = {
        {"the kept name is taken", true, Held::None,
         "无法替换：{K} 已存在。原来的文件夹和修正后的文件夹都没有改动。"},
        {"another program holds the original", false, Held::Original,
         "无法把原来的文件夹改名为 "
         "{K}（文件夹正被使用）。原来的文件夹和修正后的文件夹都没有改动。"},
        {"another program holds the corrected folder", false, Held::Corrected,
         "无法把修正后的文件夹改名为 {F}（文件夹正被使用）。原来的文件夹和修正后的文件夹都没有"
         "改动。"},
    };
    // A holder is not waited for as long as a scanner's moment.
    const auto budget = SharingRetryBudget();
    SetSharingRetryBudget(std::chrono::milliseconds(200));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Site site;
        if (c.KeptNameTaken) {
            MakeWinDirectory(site.Kept);
            WriteWinFile(site.Kept + "\\备注.txt", "另一个文件夹");
        }
        std::unique_ptr<FolderHolder> holder;
        Runs = Fixes = 0;
        ClickingBoxes boxes({IDYES, IDYES, IDOK});
        // Once the corrected folder exists: while the offer to put it in place is open.
        boxes.BeforeAnswer = [&](size_t index) {
            if (index != 1 || c.Holder == Held::None) return;
            holder = std::make_unique<FolderHolder>(c.Holder == Held::Original ? site.Folder
                                                                               : site.Corrected);
        };
        const auto window = OpenWithRealBoxes(site.Folder);
        ASSERT_TRUE(PumpUntil([&] { return Fixes == 1 && boxes.Texts.size() == 3; }));
        if (c.Holder != Held::None) {
            ASSERT_TRUE(holder);
            ASSERT_TRUE(holder->Holding);
        }

        EXPECT_FALSE(boxes.Missed);
        EXPECT_TRUE(boxes.Texts[1].ends_with(PutInPlaceOffer)) << boxes.Texts[1];
        std::string reason = c.Reason;
        for (const auto& [mark, path] :
             {std::pair<std::string, std::string>{"{F}", site.Folder}, {"{K}", site.Kept}})
            if (const size_t at = reason.find(mark); at != std::string::npos)
                reason.replace(at, mark.size(), path);
        EXPECT_EQ(boxes.Texts[2], reason);
        holder.reset();

        EXPECT_EQ(test::WinListedNames(site.Folder),
                  (std::vector<std::string>{"good.jpg", "张三.jpg"}));
        EXPECT_EQ(ReadWholeFile(site.Folder + "\\张三.jpg"), site.Large);
        EXPECT_EQ(test::WinListedNames(site.Corrected),
                  (std::vector<std::string>{"good.jpg", "张三.jpg"}));
        EXPECT_LT(ReadWholeFile(site.Corrected + "\\张三.jpg").size(), MaxPhotoBytes);
        EXPECT_EQ(Exists(site.Kept), c.KeptNameTaken);
        if (c.KeptNameTaken) {
            EXPECT_EQ(test::WinListedNames(site.Kept), std::vector<std::string>{"备注.txt"});
        }
        // The report of the original stays; nothing else is checked or packed.
        EXPECT_EQ(Runs, 1);
        EXPECT_FALSE(window->IsRunning());
        EXPECT_EQ(WindowTextUtf8(window->Edit1), site.Folder);
        EXPECT_FALSE(Exists(site.Folder + ".uif"));
        EXPECT_FALSE(Exists(site.Corrected + ".uif"));
    }
    SetSharingRetryBudget(budget);
}

// While another program holds the original open, the renames wait on the
// worker: the window answers another thread at once, its line says what it
// waits for, and the refusal comes with its reason once the wait is spent.
TEST_F(PutInPlaceWindow, WhileARenameWaitsForAHeldFolderTheWindowAnswersThenRefuses) {
    const RetryBudget budget(std::chrono::milliseconds(4000));
    Site site;
    std::unique_ptr<FolderHolder> holder;
    Probe probe;
    std::unique_ptr<MainWindow> window;
    ClickingBoxes boxes({IDYES, IDYES, IDOK});
    boxes.BeforeAnswer = [&](size_t index) {
        if (index != 1) return;
        holder = std::make_unique<FolderHolder>(site.Folder);
        // Asked once the yes has been clicked and the rename waits, well before the wait ends.
        probe.Start(window->ProgressLine, std::chrono::milliseconds(1000), 1000);
    };
    window = OpenWithRealBoxes(site.Folder);
    ASSERT_TRUE(PumpUntil([&] { return Placements == 1 && boxes.Texts.size() == 3; }));
    ASSERT_TRUE(PumpUntil([&] { return probe.Done.load(); }));
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder->Holding);

    EXPECT_TRUE(probe.Answered) << "the window did not answer within a second";
    EXPECT_TRUE(probe.Text.starts_with("正在等待别的程序关闭文件夹 第一批：已用 ")) << probe.Text;
    EXPECT_FALSE(boxes.Missed);
    EXPECT_EQ(boxes.Texts[2], "无法把原来的文件夹改名为 " + site.Kept +
                                  "（文件夹正被使用）。原来的文件夹和修正后的文件夹都没有改动。");
    holder.reset();
    site.ExpectAsTheFixLeftThem();
    EXPECT_EQ(Runs, 1);
    EXPECT_FALSE(window->IsRunning());
}

// 取消, or closing the window and agreeing to cancel, while a rename waits for a
// held folder: the wait stops there (long before its budget, which would end
// in a refusal's box), nothing has moved, and no check follows.
TEST_F(PutInPlaceWindow, ACancelOrACloseDuringTheWaitStopsItAndNothingMoves) {
    enum class Stop { CancelButton, CloseWindow };
    struct Case {
        const char* Name;
        Stop How;
        std::vector<int> Buttons;  // the fix's offer, the put-in-place offer, then any question
    };
    const std::vector<Case> cases = {
        {"取消 clicked", Stop::CancelButton, {IDYES, IDYES}},
        {"the window closed, yes to cancelling", Stop::CloseWindow, {IDYES, IDYES, IDYES}},
    };
    const RetryBudget budget(std::chrono::milliseconds(20000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Site site;
        Runs = Fixes = Placements = 0;
        std::unique_ptr<FolderHolder> holder;
        ClickingBoxes boxes(c.Buttons);
        boxes.BeforeAnswer = [&](size_t index) {
            if (index == 1) holder = std::make_unique<FolderHolder>(site.Corrected);
        };
        auto window = OpenWithRealBoxes(site.Folder);
        // Kept aside, the original waits for the corrected folder to take its place.
        ASSERT_TRUE(PumpUntil([&] {
            return WindowTextUtf8(window->ProgressLine)
                .starts_with("正在等待别的程序关闭文件夹 第一批_修正：已用 ");
        }));
        ASSERT_TRUE(holder && holder->Holding);
        const auto asked = std::chrono::steady_clock::now();
        if (c.How == Stop::CancelButton) {
            EXPECT_EQ(ClickAt(window->Form1, CentreInDialog(window->Form1, window->CancelButton)),
                      window->CancelButton);
        } else {
            PostMessageW(window->Form1, WM_CLOSE, 0, 0);
        }
        ASSERT_TRUE(PumpUntil([&] { return Placements == 1; }));
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(15))
            << "the wait ran out its budget instead of stopping";

        EXPECT_FALSE(boxes.Missed);
        ASSERT_EQ(boxes.Texts.size(), c.Buttons.size()) << "no refusal after a cancel";
        if (c.How == Stop::CloseWindow) {
            EXPECT_EQ(boxes.Texts[2],
                      "正在用修正后的照片替换原来的文件夹。要取消替换并关闭窗口吗？");
            EXPECT_EQ(window->Form1, nullptr);
        } else {
            EXPECT_FALSE(window->IsRunning());
            EXPECT_EQ(WindowTextUtf8(window->Edit1), site.Folder);
        }
        holder.reset();
        site.ExpectAsTheFixLeftThem();
        EXPECT_EQ(Runs, 1);
        EXPECT_FALSE(Exists(site.Folder + ".uif"));
    }
}

}  // namespace
}  // namespace qolt
