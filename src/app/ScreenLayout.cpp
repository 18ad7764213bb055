#include "ScreenLayout.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "run-front/WindowPlacement.h"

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

QSize FitClientSize(const std::vector<QRect>& screens, QPoint pointer, QSize clientSize,
                    QMargins frame, QPoint designed) {
    if (screens.empty()) return clientSize;
    const QRect whole(designed, clientSize.grownBy(frame));
    for (const QRect& screen : screens)
        if (screen.contains(whole)) return clientSize;
    QRect area = screens.front();
    for (const QRect& screen : screens)
        if (screen.contains(pointer)) {
            area = screen;
            break;
        }
    return clientSize.boundedTo(area.size().shrunkBy(frame)).expandedTo(QSize(1, 1));
}

QPoint ChooseWindowPosition(const std::vector<QRect>& screens, QPoint pointer, QSize clientSize,
                            QMargins frame, QPoint designed) {
    std::vector<PlaceRect> areas;
    for (const QRect& screen : screens)
        areas.push_back({screen.x(), screen.y(), screen.width(), screen.height()});
    const QSize whole = clientSize.grownBy(frame);
    const PlacePoint place = ChooseWindowPlace(areas, {pointer.x(), pointer.y()}, whole.width(),
                                               whole.height(), {designed.x(), designed.y()});
    return {place.X, place.Y};
}

}  // namespace qolt
