/*
 * These helpers connect the report window to the system's menu, save dialog and clipboard, and to
 * its rules for comparing paths. Text is UTF-8 on the caller's side and converted to UTF-16 at
 * each system call. FullPath gives the save dialog and IsInFolder the same absolute form of a
 * path, without trailing separators, so that both can split it at the last one.
 */
#include "ReportCommands.h"

#include <shobjidl.h>

#include <cstring>
#include <utility>

#include "platform/Path.h"
#include "platform/TerminalText.h"
#include "platform/WidePath_win.h"
#include "resource.h"

namespace qolt {
namespace {

std::wstring FullPath(const std::string& path) {
    const std::wstring wide = ToWide(path);
    std::wstring full(MAX_PATH, L'\0');
    DWORD length =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // When the buffer is too small the call returns the size needed, terminator included; when it
    // fits, the length without it. A result below the buffer's size is therefore a finished path,
    // and anything else calls for a second try.
    if (length >= full.size()) {
        full.resize(length);
        length =
            GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    // A path the system cannot resolve is used as given.
    if (length == 0) return wide;
    full.resize(length);
    while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
    return full;
}

// Owns one COM reference and releases it at the end of the scope, on early returns too. Out is for
// filling an empty holder once, as it does not release what is already held.
template <typename Interface>
class Held {
  public:
    Held() = default;
    ~Held() {
        if (Pointer) Pointer->Release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Interface** Out() { return &Pointer; }
    Interface* operator->() const { return Pointer; }
    Interface* Get() const { return Pointer; }

  private:
    Interface* Pointer = nullptr;
};

UINT IdOf(ReportCommand command) {
    switch (command) {
        case ReportCommand::Fix:
            return IDM_FIX;
        case ReportCommand::OpenFolder:
            return IDM_OPENFOLDER;
        case ReportCommand::CopyPath:
            return IDM_COPYPATH;
        case ReportCommand::SaveReport:
            return IDM_SAVEREPORT;
    }
    return 0;
}

}  // namespace

HMENU BuildReportMenu(const ReportMenuState& state) {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING | (state.HasSelection ? 0 : MF_GRAYED), IDM_COPY, L"复制");
    AppendMenuW(menu, MF_STRING, IDM_SELECTALL, L"全选");
    bool separated = false;
    const auto add = [&](UINT id, const wchar_t* text) {
        // exchange yields false only the first time, so one separator precedes the first command
        // and none appears when there are no commands.
        if (!std::exchange(separated, true)) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, id, text);
    };
    for (const ReportCommand command : ReportMenuCommands(state.Actions))
        add(IdOf(command), ToWide(ReportCommandText(command)).c_str());
    // The caller owns the menu and must destroy it.
    return menu;
}

std::optional<std::string> ChooseReportSavePath(HWND owner, const std::string& suggested) {
    Held<IFileSaveDialog> dialog;
    // COM must already be initialised on the calling thread; otherwise this fails and reads as no
    // choice made.
    if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(dialog.Out()))))
        return std::nullopt;
    const COMDLG_FILTERSPEC types[] = {{L"文本文件 (*.txt)", L"*.txt"}};
    dialog->SetFileTypes(1, types);
    dialog->SetDefaultExtension(L"txt");
    dialog->SetTitle(L"保存报告");
    dialog->SetOptions(FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    const std::wstring full = FullPath(suggested);
    const size_t cut = full.find_last_of(L"\\/");
    // D:\out\report.txt opens the dialog in D:\out with report.txt filled in. If the folder cannot
    // be resolved, only the name is set.
    if (cut != std::wstring::npos) {
        Held<IShellItem> folder;
        if (SUCCEEDED(SHCreateItemFromParsingName(full.substr(0, cut).c_str(), nullptr,
                                                  IID_PPV_ARGS(folder.Out()))))
            dialog->SetFolder(folder.Get());
        dialog->SetFileName(full.substr(cut + 1).c_str());
    }
    // Cancelling also comes back as a failure code.
    if (FAILED(dialog->Show(owner))) return std::nullopt;
    Held<IShellItem> item;
    if (FAILED(dialog->GetResult(item.Out()))) return std::nullopt;
    wchar_t* path = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) return std::nullopt;
    std::string chosen = FromWide(path);
    CoTaskMemFree(path);
    return chosen;
}

bool CopyTextToClipboard(HWND owner, const std::string& text) {
    const std::wstring wide = ToWide(text);
    // The terminator counts too, as the clipboard format requires it: two UTF-16 units take 6
    // bytes.
    const size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory) return false;
    void* locked = GlobalLock(memory);
    std::memcpy(locked, wide.c_str(), bytes);
    GlobalUnlock(memory);
    if (!OpenClipboard(owner)) {
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    const bool set = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    // After a successful SetClipboardData the memory belongs to the system and must not be freed
    // here; after a failed one it is still ours.
    if (!set) GlobalFree(memory);
    return set;
}

bool IsInFolder(const std::string& path, const std::string& folder) {
    const std::wstring file = FullPath(path);
    const size_t cut = file.find_last_of(L"\\/");
    if (cut == std::wstring::npos) return false;
    const std::wstring parent = file.substr(0, cut);
    return CompareStringOrdinal(parent.c_str(), static_cast<int>(parent.size()),
                                FullPath(folder).c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::string WindowSafeName(std::string_view name) {
    return TerminalSafe(name, {.ReplaceMarks = true});
}

}  // namespace qolt
