// The drawing rules the screen relies on, checked pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>
#include <string>

#include "platform/Canvas.h"
#include "support/TestSupport.h"

namespace zentrove {
namespace {

// The colours all differ, so a pixel's value tells which step painted it last: nothing, the pen,
// the brush or the text.
constexpr Color kBg = rgb(1, 2, 3), kPen = rgb(200, 0, 0), kFill = rgb(0, 0, 200), kInk = rgb(255, 255, 255);

// The raster is declared before the canvas because members are built in that order and the canvas
// is constructed from the raster. Each test gets a fresh pair, so no pen, brush or pixel carries
// over.
struct CanvasFixture : ::testing::Test {
    Raster raster{40, 30, kBg};
    Canvas dc{raster};
    test::BlockFont font;
};

// Every glyph a 5 x 10 block of half coverage: blending it twice would show.
class HalfInkFont final : public Font {
public:
    // The 50 coverage bytes are the 5 x 10 block. The glyph is given the address of that buffer,
    // so the vector must keep its size for as long as the font is in use.
    HalfInkFont() : pixels_(50, 128) { glyph_ = {0, 8, 5, 10, 6, pixels_.data()}; }
    int ascent() const override { return 8; }
    int descent() const override { return 2; }
    const GlyphImage& glyph(char32_t) const override { return glyph_; }

private:
    std::vector<std::uint8_t> pixels_;
    GlyphImage glyph_;
};

// Drawn with a clip region of overlapping rectangles, the pixels inside it are those drawn whole,
// and nothing outside it changes.
TEST_F(CanvasFixture, AClipRegionChangesExactlyItsPixelsAsDrawingWhole) {
    HalfInkFont half;
    // The scene selects its own pen, brush and font, so both canvases draw it from the same state.
    // The shapes overlap: the half-covered text blends over the fill, and a pixel blended twice
    // gets another colour.
    auto scene = [&half](Canvas& c) {
        c.selectPen({2, kPen});
        c.selectBrush({kFill});
        c.rectangle(3, 3, 30, 25);
        c.moveTo(0, 29);
        c.lineTo(39, 0);
        c.selectFont(&half);
        c.setTextColor(kInk);
        c.drawText("ABCDEF", {2, 8, 38, 20}, kAlignLeft);
    };
    Raster whole(40, 30, kBg), clipped(40, 30, kBg);
    Canvas a(whole), b(clipped);
    scene(a);
    // Crossing, contained, repeated, and reaching out of the raster.
    const std::vector<Rect> region{{5, 6, 20, 16}, {12, 10, 30, 22}, {0, 0, 3, 3},
                                   {14, 12, 18, 14}, {12, 10, 30, 22}, {35, 25, 50, 40}, {8, 4, 10, 24}};
    // A pixel such as (14, 12) lies in four of these rectangles, the repeated one counted twice.
    // Painting the scene once per rectangle would blend its text four times there.
    b.setClip(region);
    scene(b);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // The right and bottom edges are exclusive, so the rectangle 0, 0, 3, 3 holds the
            // pixels 0 to 2 each way.
            const bool inside = std::any_of(region.begin(), region.end(), [x, y](const Rect& r) {
                return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            });
            // ASSERT ends the test at the first wrong pixel, instead of reporting up to 1200 of
            // them.
            ASSERT_EQ(clipped.at(x, y), inside ? whole.at(x, y) : kBg) << x << "," << y;
        }
}

// With right 20 and bottom 15 exclusive, the outline is columns 10 and 19 and rows 5 and 14, and
// the fill is 11 to 18 by 6 to 13.
TEST_F(CanvasFixture, RectangleWithOnePixelPenOutlinesInsideRightBottomExclusive) {
    dc.selectPen({1, kPen});
    dc.selectBrush({kFill});
    dc.rectangle(10, 5, 20, 15);
    EXPECT_EQ(raster.at(10, 5), kPen);
    EXPECT_EQ(raster.at(19, 14), kPen);
    EXPECT_EQ(raster.at(11, 6), kFill);
    EXPECT_EQ(raster.at(18, 13), kFill);
    EXPECT_EQ(raster.at(20, 10), kBg);
    EXPECT_EQ(raster.at(15, 15), kBg);
    EXPECT_EQ(raster.at(9, 10), kBg);
}

// The second pixel of the pen goes to the left and up on all four sides: the left edge covers
// columns 9 and 10, the right one 18 and 19. The fill is left with 11 to 17 by 6 to 12.
TEST_F(CanvasFixture, RectangleWithTwoPixelPenSticksOutTopLeft) {
    dc.selectPen({2, kPen});
    dc.selectBrush({kFill});
    dc.rectangle(10, 5, 20, 15);
    // Columns l-1..l and r-2..r-1, rows t-1..t and b-2..b-1; fill [l+1, r-3] x [t+1, b-3].
    for (int x : {9, 10, 18, 19}) EXPECT_EQ(raster.at(x, 10), kPen) << x;
    for (int y : {4, 5, 13, 14}) EXPECT_EQ(raster.at(15, y), kPen) << y;
    EXPECT_EQ(raster.at(8, 10), kBg);
    EXPECT_EQ(raster.at(20, 10), kBg);
    EXPECT_EQ(raster.at(15, 3), kBg);
    EXPECT_EQ(raster.at(15, 15), kBg);
    EXPECT_EQ(raster.at(11, 6), kFill);
    EXPECT_EQ(raster.at(17, 12), kFill);
}

TEST_F(CanvasFixture, NullBrushLeavesTheInside) {
    dc.selectPen({1, kPen});
    // The flag makes the brush draw nothing. Its colour 0 is not kBg, so a fill made with it would
    // show.
    dc.selectBrush({0, true});
    dc.rectangle(10, 5, 20, 15);
    EXPECT_EQ(raster.at(15, 10), kBg);
    EXPECT_EQ(raster.at(10, 10), kPen);
}

TEST_F(CanvasFixture, LineDrawsStartButNotEndPoint) {
    dc.selectPen({1, kPen});
    dc.moveTo(5, 5);
    dc.lineTo(15, 5);
    EXPECT_EQ(raster.at(5, 5), kPen);
    EXPECT_EQ(raster.at(14, 5), kPen);
    // This must be checked before the next lineTo, which starts at this very pixel and paints it.
    EXPECT_EQ(raster.at(15, 5), kBg);
    dc.lineTo(15, 10);  // continues from the end point
    EXPECT_EQ(raster.at(15, 5), kPen);
    EXPECT_EQ(raster.at(15, 9), kPen);
    EXPECT_EQ(raster.at(15, 10), kBg);
}

TEST_F(CanvasFixture, DrawingOutsideTheRasterIsClipped) {
    dc.selectPen({2, kPen});
    dc.selectBrush({kFill});
    // All four sides fall outside the 40 x 30 raster, so the corner pixel (0, 0) shows the fill
    // and not the pen.
    dc.rectangle(-10, -10, 100, 100);
    dc.moveTo(-50, 3);
    dc.lineTo(90, 3);
    Raster src(10, 10, kInk);
    // Only 5 x 5 pixels of the source fit: the raster's last pixel (39, 29) takes the source's (4,
    // 4).
    dc.bitBlt(35, 25, 10, 10, src, 0, 0);
    EXPECT_EQ(raster.at(0, 0), kFill);
    EXPECT_EQ(raster.at(39, 29), kInk);
}

// Text: glyphs are 5 x 10 blocks on an advance of 6, line height 10.
struct TextCase {
    // It becomes the end of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    unsigned flags;
    Rect box;
    int firstInkX;  // left edge of the first glyph
    int topY;       // top of the line
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TextCase.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class DrawTextFlags : public CanvasFixture, public ::testing::WithParamInterface<TextCase> {};

TEST_P(DrawTextFlags, PlacesTheLine) {
    const TextCase c = GetParam();
    dc.selectFont(&font);
    dc.setTextColor(kInk);
    dc.drawText("ab", c.box, c.flags);  // 12 pixels wide
    // Ink here with background to the left and above pins the line's top left corner. The last
    // check is the far corner of the second glyph: 6 for the advance plus 4 across, and 9 down.
    EXPECT_EQ(raster.at(c.firstInkX, c.topY), kInk);
    EXPECT_EQ(raster.at(c.firstInkX - 1, c.topY), kBg);
    EXPECT_EQ(raster.at(c.firstInkX, c.topY - 1), kBg);
    EXPECT_EQ(raster.at(c.firstInkX + 10, c.topY + 9), kInk);
}

// Right gives 38 - 12 = 26 and Bottom 27 - 10 = 17. The odd height of 25 is halved to 12, so that
// line starts at 10 as it does with a height of 24.
INSTANTIATE_TEST_SUITE_P(Flags, DrawTextFlags,
                         ::testing::Values(TextCase{"Left", kAlignLeft, {2, 3, 38, 27}, 2, 3},
                                           TextCase{"Center", kAlignCenter, {2, 3, 38, 27}, 14, 3},  // (2+38-12)/2
                                           TextCase{"Right", kAlignRight, {2, 3, 38, 27}, 26, 3},
                                           // top + (bottom - top) / 2 - h / 2 = 3 + 12 - 5
                                           TextCase{"VCenter", kAlignMiddle | kOneLine, {2, 3, 38, 27}, 2, 10},
                                           TextCase{"Bottom", kAlignBottom | kOneLine, {2, 3, 38, 27}, 2, 17},
                                           TextCase{"CenterVCenterOddHeight", kAlignCenter | kAlignMiddle | kOneLine,
                                                    {2, 3, 38, 28}, 14, 10}),
                         [](const ::testing::TestParamInfo<TextCase>& p) { return std::string(p.param.name); });

TEST_F(CanvasFixture, MultiLineTextBreaksAtNewlinesAndCentresEachLine) {
    dc.selectFont(&font);
    dc.setTextColor(kInk);
    dc.drawText("abcd\r\nab\nx", {0, 0, 40, 30}, kAlignCenter);
    EXPECT_EQ(raster.at(8, 0), kInk);    // "abcd": 24 wide, from 8
    EXPECT_EQ(raster.at(7, 0), kBg);
    EXPECT_EQ(raster.at(14, 10), kInk);  // "ab": from 14; "\r" draws nothing
    EXPECT_EQ(raster.at(13, 10), kBg);
    EXPECT_EQ(raster.at(17, 20), kInk);  // "x": from 17
    EXPECT_EQ(raster.at(16, 20), kBg);
}

TEST_F(CanvasFixture, TextIsClippedToItsBoxAndDoesNotWrap) {
    dc.selectFont(&font);
    dc.setTextColor(kInk);
    // The third glyph covers columns 17 to 21 and rows 5 to 14, so the box cuts it at column 20
    // and row 12. A wrapped line would start at row 15.
    dc.drawText("abcdefgh", {5, 5, 20, 12}, kAlignLeft);
    EXPECT_EQ(raster.at(19, 11), kInk);
    EXPECT_EQ(raster.at(20, 6), kBg);   // right of the box
    EXPECT_EQ(raster.at(6, 12), kBg);   // below the box
    EXPECT_EQ(raster.at(6, 15), kBg);   // no second line
}

}  // namespace
}  // namespace zentrove
