#pragma once

#include <windows.h>

#include <string>

namespace qolt {

// The modal folder chooser, opened in startFolder (when it can be) with nothing
// preselected. True and the chosen folder's full path (UTF-8) on a choice;
// false on cancel or when no chooser can be opened.
class FolderPicker {
  public:
    virtual ~FolderPicker() = default;
    virtual bool PickFolder(HWND owner, const std::wstring& title, const std::string& startFolder,
                            std::string& folder) = 0;
};

// The shell's IFileDialog in folder mode, with nothing preselected; critical-error
// boxes (an empty removable drive) are suppressed while it is open.
class ShellFolderPicker : public FolderPicker {
  public:
    bool PickFolder(HWND owner, const std::wstring& title, const std::string& startFolder,
                    std::string& folder) override;
};

// The modal error box: an error icon, one OK button. The program's boxes open
// centred over their owner.
class ErrorBox {
  public:
    virtual ~ErrorBox() = default;
    virtual void Show(HWND owner, const std::wstring& title, const std::string& text) = 0;
};

class MessageErrorBox : public ErrorBox {
  public:
    void Show(HWND owner, const std::wstring& title, const std::string& text) override;
};

// The modal yes/no question: 是 gives true, 否 false.
class QuestionBox {
  public:
    virtual ~QuestionBox() = default;
    virtual bool Ask(HWND owner, const std::wstring& title, const std::string& text) = 0;
};

class MessageQuestionBox : public QuestionBox {
  public:
    bool Ask(HWND owner, const std::wstring& title, const std::string& text) override;
};

// The program file's name up to its first ".", every character after the first in lower case.
std::wstring ApplicationTitle(const std::string& programFilePath);

}  // namespace qolt
