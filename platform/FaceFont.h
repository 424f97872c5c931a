#pragma once
// The system's fonts over their faces: a main face, and for each character it has no glyph for
// another face that has one, found and opened when text first brings such a character. A line
// is split into runs of one direction and one face, each run shaped by its face, and the runs
// placed in the order they are drawn (Bidi.h). FontSource.cpp makes the faces of each system.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Font.h"

namespace zentrove {

// One face at one size.
class FontFace {
public:
    struct Glyph {
        std::uint32_t id = 0;
        int advance = 0;  // whole pixels
        int dx = 0;       // the glyph's offset from its pen position
        int rise = 0;
    };
    virtual ~FontFace() = default;
    virtual int ascent() const = 0;
    virtual int descent() const = 0;
    // Who the face is (its file, or its name), the same for two opened from the same face.
    virtual std::string key() const = 0;
    // The glyph of `c` in the face's character map; 0 where it has none.
    virtual std::uint32_t glyphIndex(char32_t c) const = 0;
    // Characters of one direction into glyphs in the order they are drawn, left to right.
    virtual void shape(std::u32string_view text, bool rightToLeft, std::vector<Glyph>& out) const = 0;
    // The image of a glyph by its index; valid while the face lives.
    virtual const GlyphImage& image(std::uint32_t id) const = 0;
};

// Glyph images rendered at first use and kept while their face lives, a bounded number.
class GlyphCache {
public:
    using Render = std::function<void(std::uint32_t id, GlyphImage& image, std::vector<std::uint8_t>& coverage,
                                      std::vector<std::uint32_t>& colors)>;
    const GlyphImage& get(std::uint32_t id, const Render& render) const;

private:
    struct Slot {
        GlyphImage image;
        std::vector<std::uint8_t> coverage;
        std::vector<std::uint32_t> colors;
    };
    mutable std::unordered_map<std::uint32_t, Slot> slots_;
};

class FaceFont final : public Font {
public:
    // A face that has a glyph for the character, or null where the system has none.
    using FindFace = std::function<std::unique_ptr<FontFace>(char32_t)>;
    FaceFont(std::unique_ptr<FontFace> main, FindFace find);

    int ascent() const override { return faces_.front()->ascent(); }
    int descent() const override { return faces_.front()->descent(); }
    const GlyphImage& glyph(char32_t c) const override;
    void layOut(std::string_view line, TextLine& out) const override;
    bool hasGlyph(char32_t c) const override;
    // The faces opened so far: the main face and the fallbacks text has needed.
    std::size_t facesOpen() const { return faces_.size(); }

private:
    // The face that draws `c`: the main one where it has the glyph, else one that does, else
    // the main one (its missing glyph).
    std::size_t faceFor(char32_t c) const;
    void shapeLine(std::u32string_view text, TextLine& out) const;

    mutable std::vector<std::unique_ptr<FontFace>> faces_;
    FindFace find_;
    mutable std::unordered_map<char32_t, std::size_t> faceOf_;
    // Lines laid out already: the screen draws the same texts frame after frame.
    mutable std::unordered_map<std::string, TextLine> lines_;
    mutable std::u32string text_;
    mutable std::vector<FontFace::Glyph> shaped_;
};

}  // namespace zentrove
