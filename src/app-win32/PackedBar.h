#pragma once

#include <windows.h>

#include <string>

namespace qolt {

// After a pack, over the foot of the report where the progress line stood: the
// archive's name, 打开所在文件夹 and 复制路径 (IDC_OPENFOLDER, IDC_COPYPATH, which
// the dialog gets as button clicks).
class PackedBar {
  public:
    explicit PackedBar(HWND dialog);
    PackedBar(const PackedBar&) = delete;
    PackedBar& operator=(const PackedBar&) = delete;

    HWND Text = nullptr;
    HWND OpenFolderButton = nullptr;
    HWND CopyPathButton = nullptr;

    void SetFont(HFONT font);
    // Places the controls at the dialog's dpi in a client area dx wider and dy
    // taller than designed: the name takes the width, the buttons keep right.
    void Arrange(UINT dpi, int dx, int dy);
    void ShowArchive(const std::string& path);
    void ShowCopied();
    void Hide();
    bool IsShown() const { return Shown; }

  private:
    void Show(bool shown);
    std::string Path;
    bool Shown = false;
};

}  // namespace qolt
