// The order a line's characters are drawn in, left to right, as a font that draws glyph after
// glyph lays them out (the system's fonts place their shaped runs in the same order).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/Bidi.h"
#include "platform/Font.h"
#include "platform/Utf8.h"

namespace zentrove {
namespace {

// A glyph of its own for every character, its advance 1, so that a line's glyphs spell it.
class LetterFont final : public Font {
public:
    int ascent() const override { return 1; }
    int descent() const override { return 0; }
    const GlyphImage& glyph(char32_t c) const override {
        auto [it, added] = glyphs_.try_emplace(c);
        if (added) {
            it->second.advance = 1;
            letters_[&it->second] = c;
        }
        return it->second;
    }
    std::string drawn(std::string_view line) const {
        TextLine out;
        layOut(line, out);
        std::string s;
        int x = 0;
        for (const PlacedGlyph& g : out.glyphs) {
            EXPECT_EQ(g.x, x++) << line;
            appendUtf8(s, letters_.at(g.image));
        }
        EXPECT_EQ(out.width, x);
        return s;
    }

private:
    mutable std::map<char32_t, GlyphImage> glyphs_;
    mutable std::map<const GlyphImage*, char32_t> letters_;
};

struct Case {
    const char* text;
    const char* drawn;  // left to right
};

TEST(Bidi, RightToLeftTextIsDrawnInItsReadingOrder) {
    const LetterFont font;
    const Case cases[] = {
        {"Rain day", "Rain day"},
        {"\u05D0\u05D1\u05D2", "\u05D2\u05D1\u05D0"},
        // Within left-to-right text, a Hebrew word turns around alone.
        {"GT3 \u05D0\u05D1 night", "GT3 \u05D1\u05D0 night"},
        // A line's direction is its first letter's: numbers keep their digits' order, and the
        // neutral between them and the Hebrew goes with the Hebrew.
        {"\u05D0\u05D1 24", "24 \u05D1\u05D0"},
        {"\u05D0\u05D1 12.5% \u05D2", "\u05D2 12.5% \u05D1\u05D0"},
        {"GT3 \u05D0\u05D1 2", "GT3 2 \u05D1\u05D0"},
        // After Arabic letters, digits are Arabic numbers: still drawn left to right.
        {"\u0633\u0628 24 \u0633\u0627", "\u0627\u0633 24 \u0628\u0633"},
        {"\u0660\u0661 \u0633", "\u0633 \u0660\u0661"},
        // Brackets: mirrored inside right-to-left text, as they are where it meets other text.
        {"(\u05D0\u05D1)", "(\u05D1\u05D0)"},
        {"a (\u05D0\u05D1) b", "a (\u05D1\u05D0) b"},
        // Spaces at the end stay at the end of the line's own direction.
        {"\u05D0\u05D1  ", "  \u05D1\u05D0"},
        // Line breaks are not drawn.
        {"ab\r\n", "ab"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(font.drawn(c.text), c.drawn) << c.text;
}

TEST(Bidi, NestedLevelsReverseFromTheHighestDown) {
    // Levels 0 1 2 2 1 0: the middle pair keeps its order inside the reversed stretch.
    std::vector<BidiRun> runs{{0, 1, 0}, {1, 2, 1}, {2, 3, 2}, {3, 4, 2}, {4, 5, 1}, {5, 6, 0}};
    orderForDrawing(runs);
    std::vector<std::size_t> begins;
    for (const BidiRun& r : runs) begins.push_back(r.begin);
    EXPECT_EQ(begins, (std::vector<std::size_t>{0, 4, 2, 3, 1, 5}));
}

}  // namespace
}  // namespace zentrove
