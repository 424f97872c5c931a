// Presenting frames: which rows are uploaded, the whole-factor scaling, and its choice.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/Presenting.h"

namespace zentrove {
namespace {

TEST(Presenting, OnlyChangedRowsAreUploaded) {
    Raster shown(20, 100, rgb(1, 2, 3));
    Raster frame = shown;
    EXPECT_TRUE(changedRows(shown, frame).empty());
    frame.at(5, 10) = rgb(9, 9, 9);
    EXPECT_EQ(changedRows(shown, frame), (std::vector<RowBand>{{10, 11}}));
    frame.at(0, 15) = rgb(9, 9, 9);  // within the merge gap: one band
    frame.at(19, 60) = rgb(9, 9, 9);
    frame.at(19, 99) = rgb(9, 9, 9);
    EXPECT_EQ(changedRows(shown, frame), (std::vector<RowBand>{{10, 16}, {60, 61}, {99, 100}}));
    EXPECT_EQ(changedRows(shown, frame, 1).size(), 4u);
    EXPECT_EQ(changedRows(Raster(20, 99), frame), (std::vector<RowBand>{{0, 100}}));  // another size
    EXPECT_EQ(changedRows(Raster(), frame), (std::vector<RowBand>{{0, 100}}));
    EXPECT_TRUE(changedRows(frame, Raster()).empty());
}

// What goes up after each kind of frame: all of it until what is shown is known, then only changes.
TEST(Presenting, ShownFramePlansWhatToUpload) {
    ShownFrame shown;
    Raster frame(20, 100, rgb(1, 2, 3));
    const std::vector<Rect> all{{0, 0, 20, 100}};
    auto put = [&](const std::vector<Rect>* changed) {
        const ShownFrame::Upload u = shown.plan(frame, changed);
        shown.shown(frame, u);
        return u.rects;
    };
    EXPECT_EQ(put(nullptr), all);  // the first frame
    EXPECT_TRUE(put(nullptr).empty());
    frame.at(3, 40) = rgb(9, 9, 9);
    EXPECT_EQ(put(nullptr), (std::vector<Rect>{{0, 40, 20, 41}}));
    // A caller that knows: its rectangles, clipped to the frame; the copy is not kept ...
    frame.at(3, 50) = rgb(9, 9, 9);
    const std::vector<Rect> changed{{3, 50, 4, 51}, {-5, 95, 30, 120}, {25, 0, 30, 5}};
    EXPECT_EQ(put(&changed), (std::vector<Rect>{{3, 50, 4, 51}, {0, 95, 20, 100}}));
    // ... so the next frame of a caller that does not know goes up whole, and then by rows again.
    EXPECT_EQ(put(nullptr), all);
    frame.at(3, 60) = rgb(9, 9, 9);
    EXPECT_EQ(put(nullptr), (std::vector<Rect>{{0, 60, 20, 61}}));
    shown.expose();
    EXPECT_EQ(put(&changed), all);  // after an exposure, whatever the caller knows
    frame = Raster(30, 10);
    EXPECT_EQ(put(nullptr), (std::vector<Rect>{{0, 0, 30, 10}}));  // another size
    EXPECT_TRUE(shown.plan(Raster(), nullptr).rects.empty());
}

TEST(Presenting, ScaledCopyMakesEveryPixelABlock) {
    Raster frame(3, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) frame.at(x, y) = rgb(x * 50, y * 50, 7);
    for (int scale : {1, 2, 3}) {
        const std::size_t pitch = 3 * static_cast<std::size_t>(scale) * 4 + 8;  // rows may be padded
        std::vector<std::uint8_t> surface(pitch * 4 * static_cast<std::size_t>(scale), 0xEE);
        copyScaled(frame, {1, 1, 3, 3}, surface.data(), pitch, scale);  // columns and rows 1 and 2 only
        for (int sy = 0; sy < 4 * scale; ++sy) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(surface.data() + static_cast<std::size_t>(sy) * pitch);
            for (int sx = 0; sx < 3 * scale; ++sx) {
                const int y = sy / scale, x = sx / scale;
                if ((y == 1 || y == 2) && (x == 1 || x == 2)) EXPECT_EQ(row[sx], 0xFF000000u | frame.at(sx / scale, y)) << scale << " " << sx << "," << sy;
                else EXPECT_EQ(row[sx], 0xEEEEEEEEu) << scale << " " << sx << "," << sy;
            }
        }
    }
}

TEST(Presenting, ScaleChoice) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int requested, desktop;
        float dpi;
        int displayW, displayH, expect;
    };
    const Case cases[] = {
        {2, 0, 96, 800, 600, 2},      // asked for: taken even where it does not fit
        {1, 2, 192, 3840, 2160, 1},   // --scale 1: the exact size
        {0, 2, 96, 3840, 2160, 2},    // the desktop's scale
        {0, 0, 96, 1920, 1080, 1},    {0, 0, 120, 1920, 1080, 1},  {0, 0, 192, 3840, 2160, 2},
        {0, 0, 288, 3840, 2160, 3},   {0, 0, 288, 1920, 1080, 2},  // no larger than the display
        {0, 0, 192, 700, 500, 1},     {0, 0, nan, 3840, 2160, 1},  {0, 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseScale(c.requested, c.desktop, c.dpi, c.displayW, c.displayH, 764, 388), c.expect)
            << c.requested << " " << c.desktop << " " << c.dpi << " " << c.displayW;
}

}  // namespace
}  // namespace zentrove
