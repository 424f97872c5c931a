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
                if ((y == 1 || y == 2) && (x == 1 || x == 2)) EXPECT_EQ(row[sx], frame.at(sx / scale, y)) << scale << " " << sx << "," << sy;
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
