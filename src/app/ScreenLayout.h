#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

namespace qolt {

// The screens as the window sees them, behind a seam so that tests can set up
// any desktop. Geometries are in device-independent pixels, so a screen at
// 150 % scaling is two thirds of its physical size.
class ScreenLayout {
  public:
    virtual ~ScreenLayout() = default;
    // The available geometry (without panels) of every screen.
    virtual std::vector<QRect> AvailableGeometries() const = 0;
    virtual QPoint PointerPosition() const = 0;
};

// The application's screens and the mouse pointer.
class ApplicationScreens : public ScreenLayout {
  public:
    std::vector<QRect> AvailableGeometries() const override;
    QPoint PointerPosition() const override;
};

// The window's client size: the designed one when the whole window fits on a
// screen at designed; otherwise the designed one cut down to the available
// area of the screen that holds pointer (the first screen when none does).
QSize FitClientSize(const std::vector<QRect>& screens, QPoint pointer, QSize clientSize,
                    QMargins frame, QPoint designed);

// Where a window of clientSize opens: at designed when the whole window, frame
// included, fits on one screen; otherwise centred on the screen that holds
// pointer (the first screen when none does), as far as it fits there.
QPoint ChooseWindowPosition(const std::vector<QRect>& screens, QPoint pointer, QSize clientSize,
                            QMargins frame, QPoint designed);

}  // namespace qolt
