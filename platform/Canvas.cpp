/*
 * Lays text out into placed glyphs, and draws outlines, fills, lines, pixel copies and blended
 * text into a raster. Drawing passes through clip_, a list of rectangles that setClip keeps inside
 * the raster and free of overlaps; cutting to them is also what keeps writes within the pixel
 * array. Pen, brush, font, text colour and position are state, to be chosen before the call that
 * uses them. drawText splits its text into lines, has the font lay out those that may be visible,
 * and blends their glyphs one at a time.
 */
#include "platform/Canvas.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Bidi.h"
#include "platform/Utf8.h"

namespace zentrove {

// Glyph positions count from 0 at the line's left end, so the caller adds its own offset. The line
// keeps the address of each image glyph() returns, which must therefore stay in place for as long
// as the line is used.
void Font::layOut(std::string_view line, TextLine& out) const {
    out.glyphs.clear();
    std::u32string text;
    for (std::size_t i = 0; i < line.size();) {
        const char32_t c = nextCodePoint(line, i);
        if (c != '\r' && c != '\n') text += c;
    }
    // Taken after the line breaks are dropped, so that levels[i] belongs to text[i].
    const std::vector<std::uint8_t> levels = bidiLevels(text);
    std::vector<BidiRun> runs;
    // Neighbours of equal level share a run: levels 0 0 1 1 0 give [0, 2), [2, 4) and [4, 5).
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (runs.empty() || runs.back().level != levels[i]) runs.push_back({i, i, levels[i]});
        runs.back().end = i + 1;
    }
    orderForDrawing(runs);
    int x = 0;
    for (const BidiRun& run : runs)
        for (std::size_t k = 0; k < run.end - run.begin; ++k) {
            // A right-to-left run is read from its last character back: [2, 5) places characters
            // 4, 3, 2.
            const char32_t c = run.rightToLeft() ? mirroredForRightToLeft(text[run.end - 1 - k]) : text[run.begin + k];
            const GlyphImage& g = glyph(c);
            out.glyphs.push_back({&g, x, 0});
            x += g.advance;
        }
    out.width = x;
}

// Uses the same layout as drawing, so that measured and drawn widths agree. Line breaks count for
// nothing: a text of several lines is measured as one.
int Font::textWidth(std::string_view text) const {
    TextLine line;
    layOut(text, line);
    return line.width;
}

int pointTenthsToPixels(int tenths, int dpi) {
    // MulDiv rounds half away from zero.
    const long long num = static_cast<long long>(dpi) * tenths;
    // A point is 1/72 inch, so tenths of a point divide by 720; adding half of that rounds to
    // nearest. 110 tenths at 96 dpi: (10560 + 360) / 720 gives 15.
    return static_cast<int>((num + 360) / 720);
}

// Replaces the former clip; an empty region leaves nothing drawable. The raster's size is read
// here, so a raster resized later needs its clip set again.
void Canvas::setClip(const std::vector<Rect>& region) {
    // Kept as rectangles that do not overlap, so that each pixel is drawn once: blending twice
    // would darken it.
    clip_.clear();
    std::vector<Rect> pieces, rest;
    for (const Rect& r : region) {
        pieces.assign(1, r.within(target_.width, target_.height));
        // Each rectangle already accepted cuts its area out of the pieces left of r; what survives
        // them all is new area.
        for (const Rect& c : clip_) {
            rest.clear();
            for (const Rect& p : pieces) {
                if (p.empty()) continue;
                if (p.right <= c.left || c.right <= p.left || p.bottom <= c.top || c.bottom <= p.top) {
                    rest.push_back(p);
                    continue;
                }
                // What of p lies above, below, left and right of c.
                const int top = std::max(p.top, c.top), bottom = std::min(p.bottom, c.bottom);
                // The strips above and below take p's full width, those at the sides only the rows
                // between, so the four never overlap. {0, 0, 10, 10} around {4, 4, 6, 6} leaves
                // {0, 0, 10, 4}, {0, 6, 10, 10}, {0, 4, 4, 6} and {6, 4, 10, 6}. A side without
                // remainder gives an empty strip, dropped later.
                rest.push_back({p.left, p.top, p.right, top});
                rest.push_back({p.left, bottom, p.right, p.bottom});
                rest.push_back({p.left, top, std::max(p.left, c.left), bottom});
                rest.push_back({std::min(p.right, c.right), top, p.right, bottom});
            }
            pieces.swap(rest);
        }
        for (const Rect& p : pieces)
            if (!p.empty()) clip_.push_back(p);
    }
}

bool Canvas::inClip(int x, int y) const {
    for (const Rect& c : clip_)
        if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) return true;
    return false;
}

void Canvas::fill(const Rect& r, Color color) {
    for (const Rect& c : clip_) {
        // Where the two rectangles do not meet, the loop has no rows or the count is held at 0.
        const int l = std::max(r.left, c.left), t = std::max(r.top, c.top);
        const int rr = std::min(r.right, c.right), b = std::min(r.bottom, c.bottom);
        for (int y = t; y < b; ++y)
            std::fill_n(target_.pixels.begin() + (static_cast<std::ptrdiff_t>(y) * target_.width + l),
                        std::max(0, rr - l), color);
    }
}

void Canvas::rectangle(int left, int top, int right, int bottom) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    if (pen_.null) {
        // GDI: without an outline the filled area is one pixel smaller to the right and bottom.
        if (!brush_.null) fill({left, top, right - 1, bottom - 1}, brush_.color);
        return;
    }
    const int w = std::max(pen_.width, 1);
    const int off = w / 2;
    // Bands of the four sides: [line - off, line - off + w).
    const int leftBand = left - off, rightBand = right - 1 - off;
    const int topBand = top - off, bottomBand = bottom - 1 - off;
    if (!brush_.null) fill({leftBand + w, topBand + w, rightBand, bottomBand}, brush_.color);
    // The bands overlap at the corners, which does no harm as the colour is solid.
    fill({leftBand, topBand, rightBand + w, topBand + w}, pen_.color);
    fill({leftBand, bottomBand, rightBand + w, bottomBand + w}, pen_.color);
    fill({leftBand, topBand, leftBand + w, bottomBand + w}, pen_.color);
    fill({rightBand, topBand, rightBand + w, bottomBand + w}, pen_.color);
}

void Canvas::plotPen(int x, int y) {
    if (pen_.width <= 1) {
        if (inClip(x, y)) target_.at(x, y) = pen_.color;
        return;
    }
    // A wide pen stamps a square, offset as in rectangle(): width 3 at x = 5 covers 4 to 6.
    const int off = pen_.width / 2;
    fill({x - off, y - off, x - off + pen_.width, y - off + pen_.width}, pen_.color);
}

void Canvas::lineTo(int x1, int y1) {
    int x = pos_.x, y = pos_.y;
    // Moved before any return, so that the next line starts here even when this one draws nothing.
    pos_ = {x1, y1};
    if (pen_.null) return;
    // A line that cannot touch the clip draws nothing.
    const int reach = std::max(pen_.width, 1);
    const Rect box{std::min(x, x1) - reach, std::min(y, y1) - reach, std::max(x, x1) + reach, std::max(y, y1) + reach};
    if (std::none_of(clip_.begin(), clip_.end(), [&box](const Rect& c) {
            return box.left < c.right && c.left < box.right && box.top < c.bottom && c.top < box.bottom;
        }))
        return;
    // Bresenham from the start point, stopping before the end point.
    const int dx = std::abs(x1 - x), dy = -std::abs(y1 - y);
    const int sx = x < x1 ? 1 : -1, sy = y < y1 ? 1 : -1;
    // err carries the distance from the ideal line, and one pass may step in both directions. From
    // (0, 0) to (4, 2) it starts at 2 and plots (0, 0), (1, 1), (2, 1), (3, 2). Equal start and
    // end points plot nothing.
    int err = dx + dy;
    while (x != x1 || y != y1) {
        plotPen(x, y);
        const int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x += sx; }
        if (e2 <= dx) { err += dx; y += sy; }
    }
}

void Canvas::bitBlt(int x, int y, int width, int height, const Raster& src, int srcX, int srcY) {
    for (const Rect& c : clip_) {
        // The columns inside both rasters and the clip, the same for every row.
        const int c0 = std::max({0, c.left - x, -srcX});
        const int c1 = std::min({width, c.right - x, src.width - srcX});
        if (c1 <= c0) continue;
        for (int row = 0; row < height; ++row) {
            const int ty = y + row, sy = srcY + row;
            if (ty < c.top || ty >= c.bottom || sy < 0 || sy >= src.height) continue;
            std::copy_n(&src.pixels[static_cast<std::size_t>(sy * src.width + srcX + c0)], c1 - c0,
                        &target_.pixels[static_cast<std::size_t>(ty * target_.width + x + c0)]);
        }
    }
}

// Blends one glyph whose origin is at penX on the baseline, cut to both `clip` and the canvas's
// region. Coverage, and colours where the glyph has its own, are read row by row, g.width entries
// to a row.
void Canvas::blendGlyph(const GlyphImage& g, int penX, int baseline, const Rect& clip) {
    const int x0 = penX + g.left, y0 = baseline - g.top;
    const int tr = redOf(textColor_), tg = greenOf(textColor_), tb = blueOf(textColor_);
    for (const Rect& c : clip_) {
        const int cl = std::max({clip.left, c.left, x0}), ct = std::max({clip.top, c.top, y0});
        const int cr = std::min({clip.right, c.right, x0 + g.width}), cb = std::min({clip.bottom, c.bottom, y0 + g.rows});
        for (int y = ct; y < cb; ++y)
            for (int x = cl; x < cr; ++x) {
                const int at = (y - y0) * g.width + (x - x0);
                const int a = g.coverage[at];
                if (a == 0) continue;
                const Color ink = g.colors != nullptr ? g.colors[at] : textColor_;
                Color& p = target_.at(x, y);
                if (a == 255) {
                    p = ink;
                    continue;
                }
                // Weighted mean by coverage, with 127 added to round to nearest: a = 128 of 255
                // over 0 gives 32767 / 255 = 128.
                auto mix = [a](int fg, int bg) { return (fg * a + bg * (255 - a) + 127) / 255; };
                if (g.colors != nullptr) p = rgb(mix(redOf(ink), redOf(p)), mix(greenOf(ink), greenOf(p)), mix(blueOf(ink), blueOf(p)));
                else p = rgb(mix(tr, redOf(p)), mix(tg, greenOf(p)), mix(tb, blueOf(p)));
            }
    }
}

void Canvas::drawText(std::string_view text, const Rect& box, unsigned flags) {
    if (font_ == nullptr) return;
    std::vector<std::string_view> lines;
    if (flags & kOneLine) {
        lines.push_back(text);
    } else {
        std::size_t start = 0;
        // A text ending in a line break yields a last, empty line, and an empty text yields one
        // empty line.
        while (true) {
            const std::size_t nl = text.find('\n', start);
            std::string_view line = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            lines.push_back(line);
            if (nl == std::string_view::npos) break;
            start = nl + 1;
        }
    }
    Rect ink{};
    const int h = font_->height();
    int top = box.top;
    // Vertical alignment applies to a single line only; several lines start at the box's top.
    // Middle: box 10 to 30 with height 15 starts at 10 + 10 - 7 = 13.
    if (flags & kOneLine) {
        if (flags & kAlignMiddle) top = box.top + (box.bottom - box.top) / 2 - h / 2;
        else if (flags & kAlignBottom) top = box.bottom - h;
    }
    for (std::string_view line : lines) {
        // A line wholly outside the clip costs nothing more (a line's height of margin for glyphs
        // that reach beyond it).
        const Rect band{box.left, top - h, box.right, top + 2 * h};
        if (std::none_of(clip_.begin(), clip_.end(), [&band](const Rect& c) {
                return band.left < c.right && c.left < band.right && band.top < c.bottom && c.top < band.bottom;
            })) {
            top += h;
            continue;
        }
        font_->layOut(line, line_);
        const int w = line_.width;
        int x = box.left;
        // A line wider than its box starts left of it, and blendGlyph cuts both ends: width 20 in
        // 0 to 10 starts at -5.
        if (flags & kAlignCenter) x = (box.left + box.right - w) / 2;
        else if (flags & kAlignRight) x = box.right - w;
        const int baseline = top + font_->ascent();
        for (const PlacedGlyph& g : line_.glyphs) {
            const GlyphImage& image = *g.image;
            // A glyph without an image draws nothing; its advance is already in the positions
            // after it.
            if (image.coverage == nullptr) continue;
            const int penX = x + g.x, penY = baseline - g.rise;
            blendGlyph(image, penX, penY, box);
            if (recorded_ != nullptr && image.width > 0 && image.rows > 0) {
                const Rect glyph{penX + image.left, penY - image.top, penX + image.left + image.width, penY - image.top + image.rows};
                // An ink rectangle without width means no glyph has been counted yet, so the first
                // one replaces it instead of being joined to the origin.
                ink = ink.width() <= 0 ? glyph
                                       : Rect{std::min(ink.left, glyph.left), std::min(ink.top, glyph.top),
                                              std::max(ink.right, glyph.right), std::max(ink.bottom, glyph.bottom)};
            }
        }
        top += h;
    }
    // Recorded even when no glyph was drawn. Lines passed over as outside the clip add nothing to
    // the ink.
    if (recorded_ != nullptr) recorded_->push_back({std::string(text), box, ink});
}

}  // namespace zentrove
