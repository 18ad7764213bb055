#include "Orientation.h"

namespace qolt {

bool OrientationSwapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

PixelRect StoredRect(const PixelRect& shown, uint32_t storedWidth, uint32_t storedHeight,
                     int orientation) {
    const uint32_t x = shown.X, y = shown.Y, w = shown.Width, h = shown.Height;
    const uint32_t W = storedWidth, H = storedHeight;
    switch (orientation) {
        case 2:  // mirrored left to right
            return {W - x - w, y, w, h};
        case 3:  // turned half round
            return {W - x - w, H - y - h, w, h};
        case 4:  // mirrored top to bottom
            return {x, H - y - h, w, h};
        case 5:  // mirrored along the main diagonal
            return {y, x, h, w};
        case 6:  // stored a quarter anticlockwise; shown turned clockwise
            return {y, H - x - w, h, w};
        case 7:  // mirrored along the other diagonal
            return {W - y - h, H - x - w, h, w};
        case 8:  // stored a quarter clockwise; shown turned anticlockwise
            return {W - y - h, x, h, w};
        default:
            return shown;
    }
}

}  // namespace qolt
