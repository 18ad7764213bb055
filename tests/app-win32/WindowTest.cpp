// The Win32 window under wine's null graphics driver: start-up provisioning from
// the program's own RCDATA resources, and a full run read back from the RichEdit
// against the report the core writes for the same photos.
#include <richedit.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FolderPicker.h"
#include "JpegFixtures.h"
#include "MainWindow.h"
#include "RichEditReportView.h"
#include "ToolProvisioning.h"
#include "WinTempDir.h"
#include "check/MemoryReportView.h"
#include "check/WriteReport.h"
#include "platform/Text.h"
#include "platform/WidePath_win.h"
#include "resource.h"

namespace qolt {
namespace {

using test::MakeJpeg;
using test::MakeWinDirectory;
using test::WinTempDir;
using test::WriteWinFile;

class AnsweringPicker : public FolderPicker {
  public:
    bool PickFolder(HWND, const std::wstring& title, std::string& folder) override {
        Titles.push_back(title);
        if (!Answer) return false;
        folder = *Answer;
        return true;
    }
    std::optional<std::string> Answer;
    std::vector<std::wstring> Titles;
};

class RecordingBox : public ErrorBox {
  public:
    void Show(HWND, const std::wstring& title, const std::string& text) override {
        Shown.push_back({title, text});
    }
    std::vector<std::pair<std::wstring, std::string>> Shown;
};

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(std::filesystem::path(ToWide(path)), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string WindowTextUtf8(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return FromWide(text);
}

// Whether the control itself is shown (the dialog stays hidden in these tests).
bool Shown(HWND control) {
    return (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

void Click(const MainWindow& window, int id) {
    SendMessageW(window.Form1, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window.Form1, id)));
}

// Dispatches the window's messages until done is set; false if nothing arrives
// for a long while (a hung run fails instead of blocking the test run).
bool PumpUntil(const bool& done) {
    while (!done) {
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 120000, QS_ALLINPUT) == WAIT_TIMEOUT)
            return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

// Walks the UTF-8 report and the control's own text (one CR per line end, UTF-16)
// side by side, and compares the colour of every character with the one the
// in-memory view recorded for its first byte.
void ExpectSameColours(HWND richEdit, const MemoryReportView& expected) {
    const std::string text = expected.Text();
    size_t checked = 0;
    LONG position = 0;
    for (size_t i = 0; i < text.size();) {
        size_t n = 1;
        LONG width = 1;
        if (text.compare(i, 2, "\r\n") == 0) {
            n = 2;
        } else {
            const auto lead = static_cast<unsigned char>(text[i]);
            n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            width = n == 4 ? 2 : 1;
        }
        Rgb shown;
        const bool coloured = RichEditColourAt(richEdit, position, shown);
        const std::optional<Rgb> wanted = expected.ColourAt(i);
        if (text.compare(i, 2, "\r\n") != 0) {  // a line end's colour is not shown
            ASSERT_EQ(coloured, wanted.has_value())
                << "at byte " << i << " (control " << position << ")";
            if (wanted) {
                ASSERT_EQ(shown, *wanted) << "at byte " << i;
            }
            ++checked;
        }
        i += n;
        position += width;
    }
    EXPECT_GT(checked, 0u);
}

class Win32Window : public testing::Test {
  protected:
    Win32Window() : Program("程序"), Photos("照片"), ProgramDir(Program.Path() + "\\") {
        SetEnvironmentVariableW(L"QOLT_ARCHIVE_PASSWORD", L"考试-Pa55 \"word\"");
    }
    ~Win32Window() override { SetEnvironmentVariableW(L"QOLT_ARCHIVE_PASSWORD", nullptr); }

    std::unique_ptr<MainWindow> Open(WindowSeams seams = {}) {
        return std::make_unique<MainWindow>(GetModuleHandleW(nullptr), Picker, Box, ProgramDir,
                                            L"Photopack", std::move(seams));
    }

    WinTempDir Program;
    WinTempDir Photos;
    std::string ProgramDir;
    AnsweringPicker Picker;
    RecordingBox Box;
};

TEST_F(Win32Window, StartUpWritesBothToolsFromTheResourcesIntoBin) {
    const auto window = Open();
    EXPECT_TRUE(Box.Shown.empty()) << Box.Shown.front().second;
    EXPECT_EQ(ReadWholeFile(ProgramDir + "bin\\Rar.exe"), ReadWholeFile(QOLT_BUILT_RAR));
    EXPECT_EQ(ReadWholeFile(ProgramDir + "bin\\UnRAR.exe"), ReadWholeFile(QOLT_BUILT_UNRAR));
    EXPECT_GT(ReadWholeFile(ProgramDir + "bin\\Rar.exe").size(), 100000u);
    // The opened state.
    EXPECT_EQ(WindowTextUtf8(window->Form1), "检查并压缩批量导入的相片");
    EXPECT_EQ(WindowTextUtf8(window->Label1), "选择照片所在的文件夹：");
    EXPECT_EQ(WindowTextUtf8(window->Button1), "浏览");
    EXPECT_EQ(WindowTextUtf8(window->Button2), "检查并压包");
    EXPECT_EQ(WindowTextUtf8(window->Edit1), "");
    EXPECT_FALSE(IsWindowEnabled(window->Button2));
    EXPECT_TRUE(GetWindowLongPtrW(window->Edit1, GWL_STYLE) & ES_READONLY);
    EXPECT_TRUE(GetWindowLongPtrW(window->RichEdit1, GWL_STYLE) & ES_READONLY);
    EXPECT_EQ(RichEditText(window->RichEdit1), "");
    wchar_t className[32] = {};
    GetClassNameW(window->RichEdit1, className, 32);
    EXPECT_EQ(_wcsicmp(className, L"RICHEDIT50W"), 0);
}

TEST_F(Win32Window, OpensWithTheDesignedGeometryFontsAndTabOrderAt96Dpi) {
    const auto window = Open();
    ASSERT_EQ(GetDpiForWindow(window->Form1), 96u) << "the geometry below is for 96 dpi";
    RECT outer;
    GetWindowRect(window->Form1, &outer);
    EXPECT_EQ(outer.left, 235);
    EXPECT_EQ(outer.top, 316);
    RECT client;
    GetClientRect(window->Form1, &client);
    EXPECT_EQ(client.right, 696);
    EXPECT_EQ(client.bottom, 344);
    const LONG_PTR style = GetWindowLongPtrW(window->Form1, GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));

    struct Designed {
        HWND Control;
        RECT Rect;  // left, top, right, bottom in the client area
        int FontPixels;
    };
    const Designed designed[] = {
        {window->Label1, {16, 24, 164, 41}, 11},    {window->Edit1, {168, 16, 513, 37}, 11},
        {window->Button1, {520, 16, 577, 41}, 11},  {window->Button2, {584, 16, 673, 41}, 11},
        {window->RichEdit1, {8, 48, 689, 337}, 13},
    };
    for (const Designed& d : designed) {
        SCOPED_TRACE(d.FontPixels);
        RECT r;
        GetWindowRect(d.Control, &r);
        MapWindowPoints(nullptr, window->Form1, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, d.Rect.left);
        EXPECT_EQ(r.top, d.Rect.top);
        EXPECT_EQ(r.right, d.Rect.right);
        EXPECT_EQ(r.bottom, d.Rect.bottom);
        if (d.Control == window->RichEdit1) {
            // RichEdit keeps its font as the default character format, in twips.
            CHARFORMAT2W format{};
            format.cbSize = sizeof format;
            SendMessageW(d.Control, EM_GETCHARFORMAT, SCF_DEFAULT,
                         reinterpret_cast<LPARAM>(&format));
            EXPECT_STREQ(format.szFaceName, L"Microsoft YaHei");
            EXPECT_EQ(format.yHeight, d.FontPixels * 15);
            continue;
        }
        LOGFONTW font{};
        ASSERT_TRUE(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(d.Control, WM_GETFONT, 0, 0)),
                               sizeof font, &font));
        EXPECT_STREQ(font.lfFaceName, L"Microsoft YaHei");
        EXPECT_EQ(font.lfHeight, -d.FontPixels);
    }

    Picker.Answer = Photos.Path();
    Click(*window, IDC_BUTTON1);
    HWND at = window->Edit1;
    for (HWND next : {window->Button1, window->Button2, window->RichEdit1, window->Edit1}) {
        at = GetNextDlgTabItem(window->Form1, at, FALSE);
        EXPECT_EQ(at, next);
    }
}

TEST_F(Win32Window, StartUpLeavesToolsUnderOtherLetterCasesAlone) {
    MakeWinDirectory(ProgramDir + "bin");
    WriteWinFile(ProgramDir + "bin\\RAR.EXE", "ours");
    WriteWinFile(ProgramDir + "bin\\unrar.exe", "theirs");
    const auto window = Open();
    EXPECT_TRUE(Box.Shown.empty());
    EXPECT_EQ(ReadWholeFile(ProgramDir + "bin\\rar.exe"), "ours");
    EXPECT_EQ(ReadWholeFile(ProgramDir + "bin\\UNRAR.EXE"), "theirs");
}

TEST_F(Win32Window, AToolThatCannotBeWrittenIsShownInTheBoxAndTheViewKeepsItsLine) {
    MakeWinDirectory(ProgramDir + "bin");
    MakeWinDirectory(ProgramDir + "bin\\Rar.exe");  // a folder where the file would go
    const auto window = Open();
    ASSERT_EQ(Box.Shown.size(), 1u);
    EXPECT_EQ(Box.Shown[0].first, L"Photopack");
    EXPECT_NE(Box.Shown[0].second.find("Cannot create file \"" + ProgramDir + "bin\\Rar.exe\""),
              std::string::npos)
        << Box.Shown[0].second;
    EXPECT_EQ(Box.Shown[0].second.back(), '.');
    EXPECT_EQ(RichEditText(window->RichEdit1), "RichEdit1\r\n");
    EXPECT_FALSE(IsWindowEnabled(window->Button2));
}

TEST_F(Win32Window, BrowseTakesTheFolderWithoutPreselectionAndCancelChangesNothing) {
    const auto window = Open();
    Picker.Answer = Photos.Path();
    Click(*window, IDC_BUTTON1);
    EXPECT_EQ(WindowTextUtf8(window->Edit1), Photos.Path());
    EXPECT_TRUE(IsWindowEnabled(window->Button2));
    Picker.Answer.reset();
    Click(*window, IDC_BUTTON1);
    EXPECT_EQ(WindowTextUtf8(window->Edit1), Photos.Path());
    ASSERT_EQ(Picker.Titles.size(), 2u);
    EXPECT_EQ(Picker.Titles[1], L"请指定文件夹");
}

TEST_F(Win32Window, AMissingResourceIsNamedAndNothingIsWritten) {
    MakeWinDirectory(ProgramDir + "bin");
    // A module that carries neither tool.
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    for (const char* resource : {"rar", "UnRAR"}) {
        SCOPED_TRACE(resource);
        try {
            ProvisionTool(kernel, ProgramDir + "bin\\", "Tool.exe", resource);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_TRUE(std::string(error.what())
                            .ends_with(std::string("Resource ") + resource + " not found"))
                << error.what();
        }
        EXPECT_EQ(GetFileAttributesW(WidePath(ProgramDir + "bin\\Tool.exe").c_str()),
                  INVALID_FILE_ATTRIBUTES);
    }
}

TEST_F(Win32Window, CancelStopsTheRunOnItsWorkerAndTheReasonIsShownInRed) {
    bool ended = false;
    bool sawCancel = false;
    DWORD operationThread = 0;
    WindowSeams seams;
    seams.Operation = [&](const CheckAndPackRequest& request) {
        operationThread = GetCurrentThreadId();
        request.Control.Report(RunProgress{RunPhase::Checking, 1, 3, 0, 0});
        while (!request.Control.Cancelled()) std::this_thread::yield();
        sawCancel = true;
        CheckAndPackResult result;
        result.Cancelled = true;
        result.Outcome.Result = PackResult::Failed;
        return result;
    };
    seams.RunEnded = [&ended] { ended = true; };
    const auto window = Open(std::move(seams));
    Picker.Answer = Photos.Path();
    Click(*window, IDC_BUTTON1);
    Click(*window, IDC_BUTTON2);
    EXPECT_TRUE(window->IsRunning());
    EXPECT_TRUE(Shown(window->CancelButton));
    EXPECT_FALSE(IsWindowEnabled(window->Button1));
    Click(*window, IDC_CANCEL);
    ASSERT_TRUE(PumpUntil(ended));
    EXPECT_TRUE(sawCancel);
    EXPECT_NE(operationThread, GetCurrentThreadId());
    EXPECT_FALSE(Shown(window->CancelButton));
    EXPECT_TRUE(IsWindowEnabled(window->Button2));
    EXPECT_TRUE(Box.Shown.empty());  // the operator asked for the stop
    const std::string reason = "已取消：本次检查和压包没有完成。";
    const std::string text = RichEditText(window->RichEdit1);
    ASSERT_TRUE(text.ends_with(reason + "\r\n")) << text;
    const size_t at = text.size() - reason.size() - 2;
    Rgb colour;
    ASSERT_TRUE(RichEditColourAt(window->RichEdit1, window->View().ControlPosition(at), colour));
    EXPECT_EQ(colour, ReportRed);
}

TEST_F(Win32Window, ClosingDuringARunCancelsItAndClosesOnceItHasEnded) {
    bool ended = false;
    bool sawCancel = false;
    WindowSeams seams;
    seams.Operation = [&](const CheckAndPackRequest& request) {
        while (!request.Control.Cancelled()) std::this_thread::yield();
        sawCancel = true;
        CheckAndPackResult result;
        result.Cancelled = true;
        result.Outcome.Result = PackResult::Failed;
        return result;
    };
    seams.RunEnded = [&ended] { ended = true; };
    const auto window = Open(std::move(seams));
    Picker.Answer = Photos.Path();
    Click(*window, IDC_BUTTON1);
    Click(*window, IDC_BUTTON2);
    HWND form = window->Form1;
    SendMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(form)) << "closed with the run still going";
    ASSERT_TRUE(PumpUntil(ended));
    EXPECT_TRUE(sawCancel);
    EXPECT_FALSE(IsWindow(form));
    EXPECT_EQ(window->Form1, nullptr);
    EXPECT_TRUE(Box.Shown.empty());
}

struct RunCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Files;
    bool Packs;
};

class Win32WindowRun : public Win32Window, public testing::WithParamInterface<int> {};

std::vector<RunCase> RunCases() {
    return {
        {"packs",
         {{"张三.jpg", MakeJpeg({390, 567})},
          {"李四.jpg", MakeJpeg({480, 640})},
          {"王五.JPG", MakeJpeg({780, 1134})}},
         true},
        {"fails",
         {{"张三.jpg", MakeJpeg({390, 567})},
          {"说明.txt", "not a photo"},
          {"假照片.jpg", "not a jpeg at all"},
          {"李四.jpg", MakeJpeg({480, 640})}},
         false},
    };
}

TEST_P(Win32WindowRun, ShowsTheCoresReportCharacterForCharacterAndColourForColour) {
    const RunCase run = RunCases()[static_cast<size_t>(GetParam())];
    SCOPED_TRACE(run.Name);
    const std::string folder = Photos / "考生 照片";
    MakeWinDirectory(folder);
    for (const auto& [name, bytes] : run.Files) WriteWinFile(folder + "\\" + name, bytes);

    bool ended = false;
    std::optional<CheckAndPackResult> seen;
    WindowSeams seams;
    seams.Operation = [&seen](const CheckAndPackRequest& request) {
        CheckAndPackResult result = CheckAndPack(request);
        seen = result;
        return result;
    };
    seams.RunEnded = [&ended] { ended = true; };
    const auto window = Open(std::move(seams));
    ASSERT_TRUE(Box.Shown.empty());
    Picker.Answer = folder;
    Click(*window, IDC_BUTTON1);
    Click(*window, IDC_BUTTON2);
    EXPECT_FALSE(IsWindowEnabled(window->Button1));
    EXPECT_FALSE(IsWindowEnabled(window->Button2));
    ASSERT_TRUE(PumpUntil(ended));
    EXPECT_TRUE(IsWindowEnabled(window->Button1));
    EXPECT_TRUE(IsWindowEnabled(window->Button2));
    ASSERT_TRUE(seen);
    EXPECT_TRUE(Box.Shown.empty()) << Box.Shown.front().second;
    EXPECT_EQ(seen->Outcome.Reason, "");
    EXPECT_EQ(seen->Outcome.Result == PackResult::Succeeded, run.Packs);
    EXPECT_EQ(GetFileAttributesW(WidePath(folder + ".uif").c_str()) != INVALID_FILE_ATTRIBUTES,
              run.Packs);

    MemoryReportView expected;
    WriteReport(seen->Session, seen->Outcome, expected);
    // The path is Windows' own: its drive and "\" delimiters.
    const std::string packLine =
        run.Packs ? "生成的文件路径:  " + folder + ".uif" : std::string("压包失败！");
    EXPECT_NE(expected.Text().find(packLine), std::string::npos) << expected.Text();
    EXPECT_EQ(RichEditText(window->RichEdit1), expected.Text());
    EXPECT_EQ(window->View().Text(), expected.Text());
    ExpectSameColours(window->RichEdit1, expected);
}

INSTANTIATE_TEST_SUITE_P(Folders, Win32WindowRun, testing::Values(0, 1));

TEST(RichEditReportViewTest, MapsLineEndsAndWideCharactersOntoTheControl) {
    HWND edit =
        CreateWindowExW(0, L"RICHEDIT50W", L"RichEdit1", WS_POPUP | ES_MULTILINE | ES_READONLY, 0,
                        0, 300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    RichEditReportView view(edit);
    MemoryReportView memory;
    EXPECT_EQ(view.Text(), "RichEdit1\r\n");
    view.Clear();
    const char* const lines[] = {"abc",          "张三.jpg：不是 JPEG 文件", "",
                                 "two\r\nlines", "\xF0\x9F\x93\xB7 照片",    "末行"};
    for (const char* line : lines) {
        view.AddLine(line);
        memory.AddLine(line);
    }
    struct Range {
        size_t Start, Length;
        Rgb Colour;
    };
    const std::string text = memory.Text();
    const Range ranges[] = {{text.find("不是"), 6, ReportRed},
                            {text.find("lines"), 5, ReportBlue},
                            {text.find("\xF0\x9F\x93\xB7"), 7, ReportRed},
                            {text.find("末行"), 6, ReportBlue},
                            {0, 1, ReportRed}};
    for (const Range& r : ranges) {
        view.ColourRange(r.Start, r.Length, r.Colour);
        memory.ColourRange(r.Start, r.Length, r.Colour);
    }
    EXPECT_EQ(view.Text(), text);
    EXPECT_EQ(RichEditText(edit), text);
    ExpectSameColours(edit, memory);
    // A line after a coloured one starts plain.
    view.AddLine("plain");
    Rgb colour;
    EXPECT_FALSE(RichEditColourAt(edit, view.ControlPosition(text.size()), colour));
    DestroyWindow(edit);
}

}  // namespace
}  // namespace qolt

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (!LoadLibraryW(L"Msftedit.dll")) {
        fprintf(stderr, "MSFTEDIT.DLL cannot be loaded\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
