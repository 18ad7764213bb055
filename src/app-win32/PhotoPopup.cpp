#include "PhotoPopup.h"

#include <algorithm>

#include "ReportCommands.h"
#include "fix/DescribePhoto.h"
#include "platform/WidePath_win.h"

namespace qolt {
namespace {

constexpr wchar_t ClassName[] = L"photopack.PhotoPopup";
constexpr int Margin = 8;
constexpr int TextWidth = 260;
constexpr int TextHeight = 110;

RECT TextRect(int imageHeight) {
    return {Margin, Margin + imageHeight + Margin, Margin + TextWidth,
            Margin + imageHeight + Margin + TextHeight};
}

}  // namespace

PhotoPopup::PhotoPopup(HINSTANCE module, HWND owner) {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.style = CS_DROPSHADOW;
    type.lpfnWndProc = Procedure;
    type.hInstance = module;
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.hbrBackground = GetSysColorBrush(COLOR_INFOBK);
    type.lpszClassName = ClassName;
    RegisterClassExW(&type);  // a second window finds it registered
    Window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TOPMOST, ClassName, L"",
                             WS_POPUP | WS_BORDER, 0, 0, 0, 0, owner, nullptr, module, nullptr);
    SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    Font = CreateFontW(-MulDiv(12, static_cast<int>(GetDpiForWindow(owner)), 96), 0, 0, 0,
                       FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Microsoft YaHei");
}

PhotoPopup::~PhotoPopup() {
    if (Window) {
        SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
        DestroyWindow(Window);
    }
    if (Font) DeleteObject(Font);
}

void PhotoPopup::ShowPhoto(const std::string& name, const PhotoFacts& facts, POINT screenPoint) {
    Name = WindowSafeName(name);
    Facts = WindowSafeName(PhotoFactsText(facts));
    ImageWidth = facts.ThumbnailWidth;
    ImageHeight = facts.ThumbnailHeight;
    const size_t stride = (size_t{ImageWidth} * 3 + 3) / 4 * 4;
    Bgr.assign(stride * ImageHeight, 0);
    for (uint32_t y = 0; y < ImageHeight; ++y) {
        for (uint32_t x = 0; x < ImageWidth; ++x) {
            const uint8_t* rgb = &facts.ThumbnailRgb[(size_t{y} * ImageWidth + x) * 3];
            uint8_t* bgr = &Bgr[(ImageHeight - 1 - y) * stride + size_t{x} * 3];
            bgr[0] = rgb[2];
            bgr[1] = rgb[1];
            bgr[2] = rgb[0];
        }
    }
    const int imageRoom = static_cast<int>(std::max<uint32_t>(ImageHeight, 0));
    const RECT text = TextRect(imageRoom);
    const int width = Margin + std::max(TextWidth, static_cast<int>(ImageWidth)) + Margin;
    const int height = text.bottom + Margin;
    // Beside the pointer, kept inside its monitor.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromPoint(screenPoint, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& area = monitor.rcWork;
    int left = screenPoint.x + 16, top = screenPoint.y + 16;
    if (left + width > area.right) left = std::max<int>(area.left, screenPoint.x - 16 - width);
    if (top + height > area.bottom) top = std::max<int>(area.top, area.bottom - height);
    SetWindowPos(Window, HWND_TOPMOST, left, top, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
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
        info.bmiHeader.biHeight = static_cast<LONG>(ImageHeight);
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, Margin, Margin, ImageWidth, ImageHeight, 0, 0, 0, ImageHeight,
                          Bgr.data(), &info, DIB_RGB_COLORS);
    }
    const HGDIOBJ old = SelectObject(dc, Font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    RECT text = TextRect(static_cast<int>(ImageHeight));
    const std::wstring shown = ToWide(Name + "\n" + Facts);
    DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &text,
              DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
    SelectObject(dc, old);
    EndPaint(Window, &paint);
}

}  // namespace qolt
