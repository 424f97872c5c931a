#pragma once
// A font as the canvas needs it: metrics, glyph coverage and lines laid out for drawing. The
// system's fonts are in FaceFont.h and FontSource.cpp; tests may use any other.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zentrove {

struct GlyphImage {
    int left = 0;    // offset of the bitmap from the pen position
    int top = 0;     // rows above the baseline
    int width = 0;
    int rows = 0;
    int advance = 0; // whole pixels
    const std::uint8_t* coverage = nullptr;  // width * rows bytes, 0..255
    // A glyph of its own colours (an emoji): width * rows colours 0x00RRGGBB, drawn with the
    // coverage as their opacity in place of the text colour; null for every other glyph.
    const std::uint32_t* colors = nullptr;
};

// A glyph of a line as drawn: its origin `x` pixels right of the line's start, `rise` pixels
// above the baseline.
struct PlacedGlyph {
    const GlyphImage* image = nullptr;
    int x = 0;
    int rise = 0;
};

// A line of text as drawn: its glyphs from left to right, and its width.
struct TextLine {
    std::vector<PlacedGlyph> glyphs;
    int width = 0;
};

class Font {
public:
    virtual ~Font() = default;
    virtual int ascent() const = 0;
    virtual int descent() const = 0;
    int height() const { return ascent() + descent(); }
    // The glyph of a code point (one without a glyph has no ink); always valid while the font
    // lives.
    virtual const GlyphImage& glyph(char32_t c) const = 0;
    // One line of UTF-8 text as drawn (its line breaks left out): right-to-left text in its
    // reading order (Bidi.h). The images stay valid while the font lives. This one draws each
    // code point's glyph after the one before; the system's fonts shape the text and take a
    // character their face lacks from another face that has it.
    virtual void layOut(std::string_view line, TextLine& out) const;
    // Whether the font draws `c` with a glyph of its own, not a missing glyph's box.
    virtual bool hasGlyph(char32_t) const { return true; }
    // Of UTF-8 text, as the canvas draws it.
    int textWidth(std::string_view text) const;
};

class FontSource {
public:
    virtual ~FontSource() = default;
    // A font of the given face at an em size in pixels; falls back to any usable face.
    // Returns null only when no face at all can be loaded.
    virtual std::shared_ptr<const Font> create(const std::string& face, int pixelSize) = 0;
};

// Point tenths to the pixel height of a LOGFONT at the given resolution: MulDiv(dpi, tenths, 720).
int pointTenthsToPixels(int tenths, int dpi = 96);

}  // namespace zentrove
