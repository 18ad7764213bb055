/*
 * ShowPhoto turns the photo's facts into display text and a device-independent bitmap, sizes the
 * window around both, and shows it. Painting happens later, when WM_PAINT reaches Procedure and
 * through it Paint, so all that Paint needs is held in members. ShowPhoto and Paint both take the
 * text's place from TextRect, which depends on the current ImageHeight and the owner's dpi. The
 * object must stay where it is while the window lives, since the window holds a pointer to it.
 */
#include "PhotoPopup.h"

#include <algorithm>
#include <utility>

#include "ReportCommands.h"
#include "fix/DescribePhoto.h"
#include "platform/WidePath_win.h"

namespace qolt {
namespace {

constexpr wchar_t ClassName[] = L"photopack.PhotoPopup";
// In pixels at 96 dpi.
constexpr int Margin = 8;
constexpr int TextWidth = 260;
constexpr int TextHeight = 110;
constexpr int FontPixels = 12;
// Right of the pointer, clear of its arrow; off the entry's lines by a little.
constexpr int PointerGap = 16;
constexpr int LineGap = 2;

}  // namespace

PhotoPopup::PhotoPopup(HINSTANCE module, HWND owner,
                       std::function<std::vector<PlaceRect>()> workAreas)
    : Owner(owner), WorkAreas(std::move(workAreas)) {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.style = CS_DROPSHADOW;
    type.lpfnWndProc = Procedure;
    type.hInstance = module;
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.hbrBackground = GetSysColorBrush(COLOR_INFOBK);
    type.lpszClassName = ClassName;
    // The result is not checked because registering the same class name again fails harmlessly.
    RegisterClassExW(&type);  // a second window finds it registered
    Window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TOPMOST, ClassName, L"",
                             WS_POPUP | WS_BORDER, 0, 0, 0, 0, owner, nullptr, module, nullptr);
    // Messages sent while CreateWindowExW runs arrive before this pointer is set, which is why
    // Procedure must accept a null popup.
    SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

PhotoPopup::~PhotoPopup() {
    if (Window) {
        // Messages sent during destruction then find no object and take the default handling.
        SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
        DestroyWindow(Window);
    }
    if (Font) DeleteObject(Font);
}

PlaceRect PhotoPopup::WorkAreaAt(PlacePoint point) const {
    // The caller's list is asked anew at each call, and the first area holding the point wins.
    // Only when none does is the nearest monitor asked, so a point outside all areas still gets a
    // usable one.
    for (const PlaceRect& area : WorkAreas())
        if (area.Contains(point)) return area;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromPoint({point.X, point.Y}, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    return {work.left, work.top, work.right - work.left, work.bottom - work.top};
}

uint32_t PhotoPopup::ThumbnailPixels() const {
    return static_cast<uint32_t>(Scaled(static_cast<int>(ThumbnailBox)));
}

int PhotoPopup::Scaled(int value) const {
    return MulDiv(value, static_cast<int>(GetDpiForWindow(Owner)), 96);
}

// At 96 dpi a thumbnail 150 high puts the top at 8 + 150 + 8 = 166 and the bottom at 276. Without
// a thumbnail the height is 0 and the text starts at 16. ImageHeight is not scaled, as it already
// counts device pixels.
RECT PhotoPopup::TextRect() const {
    const int top = Scaled(Margin) + static_cast<int>(ImageHeight) + Scaled(Margin);
    return {Scaled(Margin), top, Scaled(Margin + TextWidth), top + Scaled(TextHeight)};
}

void PhotoPopup::ShowPhoto(const std::string& name, const PhotoFacts& facts,
                           const EntrySpot& spot) {
    Name = WindowSafeName(name);
    Facts = WindowSafeName(PhotoFactsText(facts));
    ImageWidth = facts.ThumbnailWidth;
    ImageHeight = facts.ThumbnailHeight;
    // Each row is rounded up to a multiple of 4 bytes: 150 pixels take 450 bytes and get a stride
    // of 452.
    const size_t stride = (size_t{ImageWidth} * 3 + 3) / 4 * 4;
    Bgr.assign(stride * ImageHeight, 0);
    for (uint32_t y = 0; y < ImageHeight; ++y) {
        for (uint32_t x = 0; x < ImageWidth; ++x) {
            // The source rows are packed without padding, top row first, so ThumbnailRgb must hold
            // width * height * 3 bytes.
            const uint8_t* rgb = &facts.ThumbnailRgb[(size_t{y} * ImageWidth + x) * 3];
            // Row 0 goes to the last row of the buffer, and the loop swaps red and blue to the
            // order a 24-bit bitmap uses.
            uint8_t* bgr = &Bgr[(ImageHeight - 1 - y) * stride + size_t{x} * 3];
            bgr[0] = rgb[2];
            bgr[1] = rgb[1];
            bgr[2] = rgb[0];
        }
    }
    // The font is kept from photo to photo and made again only when the owner has moved to another
    // dpi.
    if (const UINT dpi = GetDpiForWindow(Owner); dpi != Dpi || !Font) {
        if (Font) DeleteObject(Font);
        // A negative height asks for that character height, without the internal leading a
        // positive one would include.
        Font = CreateFontW(-Scaled(FontPixels), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Microsoft YaHei");
        Dpi = dpi;
    }
    // Its frame (WS_BORDER) is outside the client area it paints.
    RECT frame{
        0, 0,
        Scaled(Margin) + std::max(Scaled(TextWidth), static_cast<int>(ImageWidth)) + Scaled(Margin),
        TextRect().bottom + Scaled(Margin)};
    AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(Window, GWL_STYLE)),
                             FALSE, static_cast<DWORD>(GetWindowLongPtrW(Window, GWL_EXSTYLE)),
                             GetDpiForWindow(Owner));
    // The adjusted frame starts at negative coordinates, so the size is taken from differences. At
    // 96 dpi the client area is 8 + 260 + 8 = 276 wide unless the thumbnail is wider than the
    // text.
    const PlaceSize size{frame.right - frame.left, frame.bottom - frame.top};
    RECT owner;
    GetWindowRect(Owner, &owner);
    const PlacePoint at = PlaceEntryPopup(WorkAreaAt(spot.Pointer), owner.bottom, spot, size,
                                          Scaled(PointerGap), Scaled(LineGap));
    // Moves, sizes and shows in one call without taking the focus from the report.
    SetWindowPos(Window, HWND_TOPMOST, at.X, at.Y, size.Width, size.Height,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(Window, nullptr, TRUE);
}

void PhotoPopup::Hide() {
    ShowWindow(Window, SW_HIDE);
}

LRESULT CALLBACK PhotoPopup::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* popup = reinterpret_cast<PhotoPopup*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_PAINT:
            if (popup) {
                popup->Paint();
                return 0;
            }
            break;
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        case WM_NCHITTEST:
            return HTTRANSPARENT;  // the pointer's moves stay the report's
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void PhotoPopup::Paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(Window, &paint);
    if (ImageWidth > 0 && ImageHeight > 0) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = static_cast<LONG>(ImageWidth);
        // A positive height marks the rows as bottom-up, matching how ShowPhoto filled Bgr.
        info.bmiHeader.biHeight = static_cast<LONG>(ImageHeight);
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        // Draws pixel for pixel without stretching; only the margins are scaled here.
        SetDIBitsToDevice(dc, Scaled(Margin), Scaled(Margin), ImageWidth, ImageHeight, 0, 0, 0,
                          ImageHeight, Bgr.data(), &info, DIB_RGB_COLORS);
    }
    const HGDIOBJ old = SelectObject(dc, Font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    RECT text = TextRect();
    const std::wstring shown = ToWide(Name + "\n" + Facts);
    DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &text,
              DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
    // The font must be out of the device context before it can be deleted, which a later ShowPhoto
    // or the destructor may do.
    SelectObject(dc, old);
    EndPaint(Window, &paint);
}

}  // namespace qolt
