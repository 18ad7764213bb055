#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "window-text/PopupPlacement.h"

namespace qolt {

struct PhotoFacts;

// The small window beside a report entry that shows the entry's photo: its
// thumbnail (or that there is none to show), its name, and what it is against
// what the system needs. It takes no input and no activation, like a tooltip.
class PhotoPopup {
  public:
    // Box of the thumbnail, in pixels at 96 dpi: the photo is fitted into it.
    static constexpr uint32_t ThumbnailBox = 200;
    // The box at the owner's dpi.
    uint32_t ThumbnailPixels() const;

    // workAreas: the monitors' work areas in physical pixels, as the window has them.
    PhotoPopup(HINSTANCE module, HWND owner, std::function<std::vector<PlaceRect>()> workAreas);
    ~PhotoPopup();
    PhotoPopup(const PhotoPopup&) = delete;
    PhotoPopup& operator=(const PhotoPopup&) = delete;

    HWND Window = nullptr;
    // What it shows now (UTF-8), for the operator and for tests.
    std::string Name, Facts;
    uint32_t ImageWidth = 0, ImageHeight = 0;

    // Fills the window and shows it beside the entry at spot (screen pixels),
    // on the work area under the pointer and above the owner's foot (PlaceEntryPopup).
    void ShowPhoto(const std::string& name, const PhotoFacts& facts, const EntrySpot& spot);
    void Hide();
    bool IsShown() const { return IsWindowVisible(Window) != 0; }

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    int Scaled(int value) const;
    RECT TextRect() const;
    PlaceRect WorkAreaAt(PlacePoint point) const;
    HWND Owner;
    std::function<std::vector<PlaceRect>()> WorkAreas;
    UINT Dpi = 0;              // the font's
    std::vector<uint8_t> Bgr;  // bottom-up rows padded to 4 bytes, as a DIB holds them
    HFONT Font = nullptr;
};

}  // namespace qolt
