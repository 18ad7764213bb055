#include <gtest/gtest.h>

#include <vector>

#include "window-text/PopupPlacement.h"

namespace qolt {
namespace {

bool Overlaps(int top, int height, const EntrySpot& spot) {
    return top < spot.EntryBottom && spot.EntryTop < top + height;
}

// The photo of an entry opens beside it, never over it while there is room
// below (above the window's foot) or above, and never off the work area.
TEST(PlaceEntryPopup, BesideTheEntryAboveTheFootAndOnTheWorkArea) {
    struct Case {
        const char* Name;
        PlaceRect Area;
        int Foot;
        EntrySpot Spot;
        PlaceSize Popup;
        PlacePoint Expected;
        bool ClearOfTheEntry;
    };
    const PlaceRect laptop{0, 0, 1280, 760};
    const std::vector<Case> cases = {
        {"room below", laptop, 700, {{400, 310}, 300, 317}, {276, 334}, {416, 321}, true},
        // Below would pass the window's foot, though not the work area's.
        {"near the foot", laptop, 700, {{400, 610}, 600, 617}, {276, 334}, {416, 262}, true},
        {"the screen's foot first",
         laptop,
         900,
         {{400, 510}, 500, 517},
         {276, 334},
         {416, 162},
         true},
        {"an entry of two lines",
         laptop,
         700,
         {{400, 330}, 300, 334},
         {276, 334},
         {416, 338},
         true},
        {"near the right edge", laptop, 700, {{1200, 310}, 300, 317}, {276, 334}, {908, 321}, true},
        {"on a monitor left of the main one",
         {-1920, 0, 1920, 1040},
         1000,
         {{-100, 310}, 300, 317},
         {276, 334},
         {-392, 321},
         true},
        // 200 % on 1280x800: no room either way; as low as the foot lets it.
        {"too tall for either side",
         {0, 0, 1280, 720},
         720,
         {{400, 310}, 300, 334},
         {552, 668},
         {416, 52},
         false},
        {"taller than the work area",
         {0, 40, 1280, 720},
         760,
         {{400, 310}, 300, 334},
         {552, 800},
         {416, 40},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const PlacePoint at = PlaceEntryPopup(c.Area, c.Foot, c.Spot, c.Popup, 16, 4);
        EXPECT_EQ(at, c.Expected);
        const PlaceRect shown{at.X, at.Y, c.Popup.Width, c.Popup.Height};
        if (c.Popup.Height <= c.Area.Height) {
            EXPECT_TRUE(c.Area.Contains(shown));
            EXPECT_LE(at.Y + c.Popup.Height, c.Foot);
        }
        EXPECT_EQ(!Overlaps(at.Y, c.Popup.Height, c.Spot), c.ClearOfTheEntry);
        // The pointer itself is never covered.
        EXPECT_FALSE(shown.Contains(c.Spot.Pointer));
    }
}

}  // namespace
}  // namespace qolt
