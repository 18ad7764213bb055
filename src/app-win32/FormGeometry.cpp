/*
 * Works out the form's size, opening place and control positions from one design drawn at 96 dpi.
 * Each designed number is scaled to the monitor's dpi first, and fitting or stretching is done
 * afterwards in real pixels. The form opens and is limited through the size functions; ArrangeForm
 * then runs for each new client size or dpi.
 */
#include "FormGeometry.h"

#include "PackedBar.h"
#include "resource.h"
#include "window-text/FormStretch.h"

namespace qolt {
namespace {

constexpr POINT DesignedPosition{235, 316};
constexpr SIZE DesignedClient{696, 344};
// The least a growing side is given on a screen smaller than the design.
constexpr int Least = 40;

// One control's designed rectangle in the client area, and how it answers when the client area
// differs from the design.
struct Placement {
    int Id;
    PlaceRect Designed;  // in pixels at 96 dpi
    unsigned Follows;
};
// The progress line stands over the foot of the report, which is empty while a run is going.
constexpr Placement Placements[] = {
    {IDC_LABEL1, {16, 24, 148, 17}, StaysPut},
    {IDC_EDIT1, {168, 16, 345, 21}, Widens},
    {IDC_BUTTON1, {520, 16, 57, 25}, KeepsRight},
    {IDC_BUTTON2, {584, 16, 89, 25}, KeepsRight},
    {IDC_RICHEDIT1, {8, 48, 681, 289}, Widens | Lengthens},
    {IDC_PROGRESSBAR, {12, 314, 160, 17}, KeepsFoot},
    {IDC_PROGRESS, {180, 312, 412, 21}, KeepsFoot | Widens},
    {IDC_CANCEL, {600, 308, 80, 25}, KeepsFoot | KeepsRight},
};

int Scaled(int value, UINT dpi) {
    // Rounds to the nearest pixel: at 120 dpi the designed height 344 becomes 430, and a width of
    // 57 becomes 71.
    return MulDiv(value, static_cast<int>(dpi), 96);
}

}  // namespace

PlaceSize DesignedFormSize(HWND form, UINT dpi) {
    RECT frame{0, 0, Scaled(DesignedClient.cx, dpi), Scaled(DesignedClient.cy, dpi)};
    // Grows the client rectangle outwards by the frame, so left and top turn negative; hence the
    // differences below. FALSE: the form has no menu bar.
    AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(form, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongPtrW(form, GWL_EXSTYLE)), dpi);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

FormPlace OpeningFormPlace(HWND form, UINT dpi, const std::vector<PlaceRect>& workAreas,
                           PlacePoint pointer) {
    const PlaceSize designed = DesignedFormSize(form, dpi);
    const PlacePoint designedAt{Scaled(DesignedPosition.x, dpi), Scaled(DesignedPosition.y, dpi)};
    const PlaceSize size = FitWindowSize(workAreas, pointer, designed, designedAt);
    return {ChooseWindowPlace(workAreas, pointer, size.Width, size.Height, designedAt), size};
}

PlaceSize SmallestFormSize(HWND form, UINT dpi, const std::vector<PlaceRect>& workAreas,
                           const RECT& suggested) {
    // The middle of the suggested rectangle stands in for the pointer when the work area is
    // chosen.
    const PlacePoint centre{(suggested.left + suggested.right) / 2,
                            (suggested.top + suggested.bottom) / 2};
    return FitWindowSize(workAreas, centre, DesignedFormSize(form, dpi),
                         {suggested.left, suggested.top});
}

void ArrangeForm(HWND form, UINT dpi, PackedBar& bar) {
    RECT client;
    GetClientRect(form, &client);
    // Beyond the design at this dpi, negative when the window is smaller. At 96 dpi a client area
    // of 796 by 324 gives dx 100 and dy -20.
    const int dx = client.right - Scaled(DesignedClient.cx, dpi);
    const int dy = client.bottom - Scaled(DesignedClient.cy, dpi);
    for (const Placement& p : Placements) {
        const PlaceRect designed{Scaled(p.Designed.Left, dpi), Scaled(p.Designed.Top, dpi),
                                 Scaled(p.Designed.Width, dpi), Scaled(p.Designed.Height, dpi)};
        const PlaceRect r = Stretched(designed, p.Follows, dx, dy, Scaled(Least, dpi));
        MoveWindow(GetDlgItem(form, p.Id), r.Left, r.Top, r.Width, r.Height, TRUE);
    }
    bar.Arrange(dpi, dx, dy);
}

}  // namespace qolt
