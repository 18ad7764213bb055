#include <gtest/gtest.h>

#include <vector>

#include "window-text/WindowPlacement.h"

namespace qolt {
namespace {

// The window as Win32 makes it: 696 x 344 client pixels at 96 dpi, scaled with
// the monitor, plus a frame of the same scaling.
struct Scaled {
    int Width, Height;
    PlacePoint Designed;
};
Scaled AtDpi(int dpi) {
    const auto s = [dpi](int v) { return v * dpi / 96; };
    return {s(696 + 2 * 3), s(344 + 26 + 3), {s(235), s(316)}};
}

TEST(ChooseWindowPlace, KeepsTheDesignedPlaceOnlyWhenTheWholeWindowFitsTheWorkArea) {
    struct Case {
        const char* Name;
        int Dpi;
        std::vector<PlaceRect> Areas;
        PlacePoint Pointer;
        PlacePoint Expected;
    };
    const Scaled at96 = AtDpi(96), at144 = AtDpi(144), at192 = AtDpi(192);
    const std::vector<Case> cases = {
        {"96 dpi on 1280x900", 96, {{0, 0, 1280, 860}}, {10, 10}, at96.Designed},
        // 352 + 1053 = 1405 and 474 + 559 = 1033 fit: kept.
        {"144 dpi on 1920x1080 fits", 144, {{0, 0, 1920, 1040}}, {5, 5}, at144.Designed},
        // 150 % on 1280x900: the right edge would be at 1405, the bottom at 1033.
        {"144 dpi on 1280x900 is centred",
         144,
         {{0, 0, 1280, 860}},
         {100, 100},
         {(1280 - at144.Width) / 2, (860 - at144.Height) / 2}},
        // 200 % on 1920x1080: 632 + 746 = 1378 > 1040.
        {"192 dpi on 1920x1080 is centred",
         192,
         {{0, 0, 1920, 1040}},
         {1, 1},
         {(1920 - at192.Width) / 2, (1040 - at192.Height) / 2}},
        // Centred on the second monitor, the one under the pointer.
        {"on the pointer's monitor",
         192,
         {{0, 0, 1280, 984}, {1280, -200, 1600, 1160}},
         {2000, 300},
         {1280 + (1600 - at192.Width) / 2, -200 + (1160 - at192.Height) / 2}},
        // Pointer on no monitor: the first one.
        {"pointer off every monitor",
         144,
         {{0, 0, 1280, 860}, {1280, 0, 1280, 860}},
         {-50, -50},
         {(1280 - at144.Width) / 2, (860 - at144.Height) / 2}},
        // Too big: the caption stays on the work area, which starts below a panel.
        {"bigger than the work area", 192, {{0, 40, 1024, 728}}, {10, 100}, {0, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Scaled w = AtDpi(c.Dpi);
        EXPECT_EQ(ChooseWindowPlace(c.Areas, c.Pointer, w.Width, w.Height, w.Designed), c.Expected);
    }
}

TEST(ChooseWindowPlace, TheFrameCountsRightUpToTheAreasLastPixel) {
    const std::vector<PlaceRect> area = {{0, 0, 1000, 700}};
    // 235 + 765 = 1000: fits exactly; one more pixel does not.
    EXPECT_EQ(ChooseWindowPlace(area, {0, 0}, 765, 384, {235, 316}), (PlacePoint{235, 316}));
    EXPECT_EQ(ChooseWindowPlace(area, {0, 0}, 766, 384, {235, 316}), (PlacePoint{117, 158}));
    EXPECT_EQ(ChooseWindowPlace(area, {0, 0}, 765, 385, {235, 316}), (PlacePoint{117, 157}));
}

// Common screens at each scaling, less a taskbar of 40 pixels at 100 %: the
// whole window is on the work area, at its designed size where that fits.
TEST(FitWindowSize, TheWholeWindowFitsTheWorkAreaAtEachScaling) {
    struct Case {
        int Width, Height, Dpi;
        PlaceSize Fitted;
        bool AtDesignedPlace;
    };
    const std::vector<Case> cases = {
        {1280, 800, 96, {702, 373}, true},     {1280, 800, 144, {1053, 559}, false},
        {1280, 800, 192, {1280, 720}, false},  {1920, 1080, 96, {702, 373}, true},
        {1920, 1080, 144, {1053, 559}, false}, {1920, 1080, 192, {1404, 746}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << " at " << c.Dpi);
        const std::vector<PlaceRect> areas = {{0, 0, c.Width, c.Height - 40 * c.Dpi / 96}};
        const Scaled w = AtDpi(c.Dpi);
        const PlaceSize fitted = FitWindowSize(areas, {10, 10}, {w.Width, w.Height}, w.Designed);
        EXPECT_EQ(fitted, c.Fitted);
        const PlacePoint at =
            ChooseWindowPlace(areas, {10, 10}, fitted.Width, fitted.Height, w.Designed);
        EXPECT_EQ(at == w.Designed, c.AtDesignedPlace);
        EXPECT_TRUE(areas[0].Contains(PlaceRect{at.X, at.Y, fitted.Width, fitted.Height}));
    }
    // On the monitor under the pointer, whatever the others are.
    const std::vector<PlaceRect> two = {{0, 0, 1280, 760}, {1280, 0, 1920, 1040}};
    EXPECT_EQ(FitWindowSize(two, {100, 100}, {1404, 746}, {470, 632}), (PlaceSize{1280, 746}));
    EXPECT_EQ(FitWindowSize(two, {2000, 100}, {1404, 746}, {470, 632}), (PlaceSize{1404, 746}));
    EXPECT_EQ(FitWindowSize(two, {100, 100}, {1404, 800}, {470, 632}), (PlaceSize{1280, 760}));
    EXPECT_EQ(FitWindowSize({}, {0, 0}, {702, 373}, {235, 316}), (PlaceSize{702, 373}));
}

TEST(ChooseWindowPlace, NoWorkAreaKnownKeepsTheDesignedPlace) {
    EXPECT_EQ(ChooseWindowPlace({}, {0, 0}, 702, 373, {235, 316}), (PlacePoint{235, 316}));
}

}  // namespace
}  // namespace qolt
