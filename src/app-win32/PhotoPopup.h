#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qolt {

struct PhotoFacts;

// The small window beside the pointer that shows one photo of the report: its
// thumbnail (or that there is none to show), its name, and what it is against
// what the system needs. It takes no input and no activation, like a tooltip.
class PhotoPopup {
  public:
    // Box of the thumbnail, in pixels at 96 dpi: the photo is fitted into it.
    static constexpr uint32_t ThumbnailBox = 200;

    PhotoPopup(HINSTANCE module, HWND owner);
    ~PhotoPopup();
    PhotoPopup(const PhotoPopup&) = delete;
    PhotoPopup& operator=(const PhotoPopup&) = delete;

    HWND Window = nullptr;
    // What it shows now (UTF-8), for the operator and for tests.
    std::string Name, Facts;
    uint32_t ImageWidth = 0, ImageHeight = 0;

    // Fills the window and shows it near screenPoint, inside that point's monitor.
    void ShowPhoto(const std::string& name, const PhotoFacts& facts, POINT screenPoint);
    void Hide();
    bool IsShown() const { return IsWindowVisible(Window) != 0; }

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    std::vector<uint8_t> Bgr;  // bottom-up rows padded to 4 bytes, as a DIB holds them
    HFONT Font = nullptr;
};

}  // namespace qolt
