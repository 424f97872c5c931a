#pragma once
// GDI's drawing model over a Raster, as far as the screen uses it:
//  - one selected pen (solid, width, colour, or null), brush (solid or null) and font;
//  - rectangle(l, t, r, b): right and bottom exclusive; the pen outlines the lines x = l,
//    x = r - 1, y = t, y = b - 1, each w pixels wide starting w / 2 before its line (a 2-pixel
//    pen sticks out by one at the top and left); the brush fills what lies inside the outline;
//  - moveTo / lineTo: the start pixel is drawn, the end pixel is not;
//  - drawText in transparent mode with the alignment flags below, clipped to its box;
//  - bitBlt copies pixels.
// Everything is clipped to the raster, and to a clip region (rectangles, which may overlap) when
// one is set: drawing the same things with a clip changes exactly the pixels inside it that
// drawing them whole would.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Font.h"
#include "platform/Raster.h"

namespace zentrove {

struct Pen {
    int width = 1;
    Color color = 0;
    bool null = false;
};

struct Brush {
    Color color = 0;
    bool null = false;
};

// How drawText places its text in the box.
enum : unsigned {
    kAlignLeft = 0x00,
    kAlignCenter = 0x01,
    kAlignRight = 0x02,
    kAlignMiddle = 0x04,
    kAlignBottom = 0x08,
    kOneLine = 0x20,
};

// A text drawn, for tests that check where texts' ink falls: the box it was given, and the
// rectangle around its glyphs' ink, unclipped (empty where it has none).
struct DrawnText {
    std::string text;
    Rect box, ink;
};

class Canvas {
public:
    explicit Canvas(Raster& target) : target_(target) {}

    Raster& raster() { return target_; }
    void selectPen(const Pen& pen) { pen_ = pen; }
    void selectBrush(const Brush& brush) { brush_ = brush; }
    void selectFont(const Font* font) { font_ = font; }
    const Font* font() const { return font_; }
    void setTextColor(Color c) { textColor_ = c; }

    void rectangle(int left, int top, int right, int bottom);
    void rectangle(const Rect& r) { rectangle(r.left, r.top, r.right, r.bottom); }
    void moveTo(int x, int y) { pos_ = {x, y}; }
    void lineTo(int x, int y);
    void bitBlt(int x, int y, int width, int height, const Raster& src, int srcX, int srcY);
    void drawText(std::string_view text, const Rect& box, unsigned flags);

    void fill(const Rect& r, Color c);  // solid fill, clipped; no pen involved
    void setClip(const std::vector<Rect>& region);
    // Every drawText from now on is recorded into `into` (null: none).
    void recordTexts(std::vector<DrawnText>* into) { recorded_ = into; }

private:
    void plotPen(int x, int y);
    void blendGlyph(const GlyphImage& g, int penX, int baseline, const Rect& clip);

    Raster& target_;
    bool inClip(int x, int y) const;
    // The region's rectangles within the raster, none overlapping another.
    std::vector<Rect> clip_{{0, 0, target_.width, target_.height}};
    Pen pen_{};
    Brush brush_{};
    const Font* font_ = nullptr;
    TextLine line_;  // the line being drawn, kept for its storage
    Color textColor_ = 0;
    Point pos_{};
    std::vector<DrawnText>* recorded_ = nullptr;
};

}  // namespace zentrove
