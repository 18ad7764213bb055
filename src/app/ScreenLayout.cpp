/*
 * Reads the desktop from Qt and translates between Qt's geometry types and the plain ones of
 * WindowPlacement, which works out the size and place. Both functions pass it the whole window,
 * frame included. The form calls FitClientSize first and gives the fitted size to
 * ChooseWindowPosition.
 */
#include "ScreenLayout.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "window-text/WindowPlacement.h"

namespace qolt {

std::vector<QRect> ApplicationScreens::AvailableGeometries() const {
    std::vector<QRect> geometries;
    for (const QScreen* screen : QGuiApplication::screens())
        geometries.push_back(screen->availableGeometry());
    return geometries;
}

QPoint ApplicationScreens::PointerPosition() const {
    return QCursor::pos();
}

namespace {

std::vector<PlaceRect> AreasOf(const std::vector<QRect>& screens) {
    std::vector<PlaceRect> areas;
    for (const QRect& screen : screens)
        areas.push_back({screen.x(), screen.y(), screen.width(), screen.height()});
    return areas;
}

}  // namespace

QSize FitClientSize(const std::vector<QRect>& screens, QPoint pointer, QSize clientSize,
                    QMargins frame, QPoint designed) {
    const QSize whole = clientSize.grownBy(frame);
    const PlaceSize fitted =
        FitWindowSize(AreasOf(screens), {pointer.x(), pointer.y()}, {whole.width(), whole.height()},
                      {designed.x(), designed.y()});
    // The frame comes off again because the caller sizes the client area. With margins of 4, 30, 4
    // and 4, a client of 696 x 344 is 704 x 378 whole. The floor of 1 x 1 holds when the frame
    // alone exceeds the fitted size.
    return QSize(fitted.Width, fitted.Height).shrunkBy(frame).expandedTo(QSize(1, 1));
}

QPoint ChooseWindowPosition(const std::vector<QRect>& screens, QPoint pointer, QSize clientSize,
                            QMargins frame, QPoint designed) {
    const QSize whole = clientSize.grownBy(frame);
    const PlacePoint place =
        ChooseWindowPlace(AreasOf(screens), {pointer.x(), pointer.y()}, whole.width(),
                          whole.height(), {designed.x(), designed.y()});
    return {place.X, place.Y};
}

}  // namespace qolt
