/*
 * Runs the shell's folder dialog and the message boxes behind the interfaces of the header, and
 * makes the title those boxes carry. Text crosses between the program's UTF-8 and the system's
 * UTF-16 here. COM must already be initialised on the calling thread, or no dialog can be created
 * and the pick counts as cancelled.
 */
#include "FolderPicker.h"

#include <shobjidl.h>

#include "CentredMessageBox.h"

#include "platform/Path.h"
#include "platform/WidePath_win.h"

namespace qolt {
namespace {

template <class T>
struct Released {
    // Holds one reference, given back on whichever return leaves the scope; a copy would release
    // it twice.
    T* Pointer = nullptr;
    ~Released() {
        if (Pointer) Pointer->Release();
    }
};

}  // namespace

bool ShellFolderPicker::PickFolder(HWND owner, const std::wstring& title,
                                   const std::string& startFolder, std::string& folder) {
    Released<IFileDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&dialog.Pointer))))
        return false;
    DWORD options = 0;
    dialog.Pointer->GetOptions(&options);
    // Added to the dialog's own defaults. Only file-system items can be chosen, so the result has
    // a path to ask for below.
    dialog.Pointer->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST |
                               FOS_NOCHANGEDIR);
    dialog.Pointer->SetTitle(title.c_str());
    // Opens there, but no folder is preselected: the name field stays empty.
    Released<IShellItem> start;
    if (!startFolder.empty() &&
        SUCCEEDED(SHCreateItemFromParsingName(ToWide(startFolder).c_str(), nullptr,
                                              IID_PPV_ARGS(&start.Pointer))))
        dialog.Pointer->SetFolder(start.Pointer);

    // The mode belongs to the whole process, so it is put back before the result is looked at.
    const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
    const HRESULT shown = dialog.Pointer->Show(owner);
    SetErrorMode(previous);
    // Cancel arrives as a failure code too; folder is left untouched.
    if (FAILED(shown)) return false;

    Released<IShellItem> item;
    if (FAILED(dialog.Pointer->GetResult(&item.Pointer))) return false;
    PWSTR path = nullptr;
    if (FAILED(item.Pointer->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return false;
    folder = FromWide(path);
    CoTaskMemFree(path);
    return !folder.empty();
}

void MessageErrorBox::Show(HWND owner, const std::wstring& title, const std::string& text) {
    CentredMessageBox(owner, ToWide(text), title, MB_OK | MB_ICONERROR);
}

bool MessageQuestionBox::Ask(HWND owner, const std::wstring& title, const std::string& text) {
    return CentredMessageBox(owner, ToWide(text), title, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

std::wstring ApplicationTitle(const std::string& programFilePath) {
    std::string name = ExtractFileName(programFilePath);
    name = name.substr(0, name.find('.'));
    std::wstring title = ToWide(name);
    if (title.empty()) return title;
    // A first character outside the BMP takes two UTF-16 units, and both are skipped.
    // "PhotoPack.v2.exe" gives "Photopack".
    const size_t first = title.size() > 1 && title[0] >= 0xD800 && title[0] < 0xDC00 ? 2 : 1;
    if (title.size() > first)
        CharLowerBuffW(title.data() + first, static_cast<DWORD>(title.size() - first));
    return title;
}

}  // namespace qolt
