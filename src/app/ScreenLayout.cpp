#include "ScreenLayout.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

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

QPoint ChooseWindowPosition(const std::vector<QRect>& screens, QPoint pointer, QSize clientSize,
                            QMargins frame, QPoint designed) {
    if (screens.empty()) return designed;
    // The designed position is the frame's top left corner.
    const QRect whole(designed, clientSize.grownBy(frame));
    for (const QRect& screen : screens)
        if (screen.contains(whole)) return designed;

    QRect target = screens.front();
    for (const QRect& screen : screens)
        if (screen.contains(pointer)) {
            target = screen;
            break;
        }
    const QSize size = whole.size();
    QPoint topLeft(target.x() + (target.width() - size.width()) / 2,
                   target.y() + (target.height() - size.height()) / 2);
    // Too big for the screen: the caption bar and the buttons stay reachable.
    topLeft.setX(std::max(topLeft.x(), target.x()));
    topLeft.setY(std::max(topLeft.y(), target.y()));
    return topLeft;
}

}  // namespace qolt
