#pragma once
// A font as the canvas needs it: metrics, advance widths and glyph coverage. The FreeType
// implementation lives in FontSource.cpp; tests may use any other.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zentrove {

struct GlyphImage {
    int left = 0;    // offset of the bitmap from the pen position
    int top = 0;     // rows above the baseline
    int width = 0;
    int rows = 0;
    int advance = 0; // whole pixels
    const std::uint8_t* coverage = nullptr;  // width * rows bytes, 0..255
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
    // Of UTF-8 text, as the canvas draws it.
    int textWidth(std::string_view text) const;
};

// A font whose glyphs are rendered once, at first use, and kept while it lives.
class RenderedFont : public Font {
public:
    const GlyphImage& glyph(char32_t c) const final;

protected:
    // Renders `c`: its advance, offsets and size into `image` (left as it is where the face has
    // no such glyph), its coverage into `pixels`, width * rows bytes.
    virtual void render(char32_t c, GlyphImage& image, std::vector<std::uint8_t>& pixels) const = 0;

private:
    struct Slot {
        bool rendered = false;
        GlyphImage image;
        std::vector<std::uint8_t> pixels;
    };
    Slot& rendered(Slot& slot, char32_t c) const;
    // Latin-1 at hand; other code points as text brings them (a user's names), a bounded number.
    mutable std::array<Slot, 256> slots_{};
    mutable std::unordered_map<char32_t, Slot> more_;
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
