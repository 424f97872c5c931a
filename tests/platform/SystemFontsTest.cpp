// The real font stack (fontconfig and FreeType on Linux, GDI on Windows): the faces the screen
// asks for, at the pixel sizes of the point sizes at 96 dpi.
#include <gtest/gtest.h>

#include <string>

#include "platform/FaceFont.h"
#include "platform/FontSource.h"
#include "platform/Utf8.h"

namespace zentrove {

TEST(SystemFonts, PointTenthsGiveTheScreenPixelSizes) {
    EXPECT_EQ(pointTenthsToPixels(80), 11);
    EXPECT_EQ(pointTenthsToPixels(90), 12);
    EXPECT_EQ(pointTenthsToPixels(160), 21);
}

TEST(SystemFonts, VerdanaAndArialResolveAndFallBack) {
    auto source = makeSystemFontSource();
    for (const char* face : {"Verdana", "Arial", "No Such Face 12345"}) {
        auto font = source->create(face, 12);
        ASSERT_NE(font, nullptr) << face;
        EXPECT_GT(font->ascent(), 8) << face;
        EXPECT_GT(font->descent(), 1) << face;
        EXPECT_GT(font->textWidth("Apply"), 20) << face;
        EXPECT_NE(font->glyph('A').coverage, nullptr) << face;
    }
}

// Text in the scripts drawn before text was shaped keeps each code point's glyph and advance:
// no kerning, no ligatures (the English frames stay as they were). Drawn without the shaper, and
// shaped: a combining mark at the end has the line shaped.
TEST(SystemFonts, LatinIsDrawnGlyphAfterGlyphAsBefore) {
    auto source = makeSystemFontSource();
    const std::string latin = "AVATAR Tiffany office, Wave 0123456789 (f/fi/fl) \xC3\xA9t\xC3\xA9 \xD0\x94\xD0\xBE\xD0\xB6\xD0\xB4\xCE\xB1 ";
    for (const std::string& text : {latin, latin + "e\xCC\x81"})
        for (const char* face : {"Verdana", "Arial"})
            for (int size : {11, 12, 21}) {
                auto font = source->create(face, size);
                ASSERT_NE(font, nullptr);
                TextLine line;
                font->layOut(text, line);
                std::size_t at = 0;
                int x = 0;
                for (const PlacedGlyph& g : line.glyphs) {
                    if (at == latin.size()) break;  // the letter and its mark
                    const GlyphImage& expected = font->glyph(nextCodePoint(text, at));
                    EXPECT_EQ(g.image, &expected) << face << " " << size << " at " << at;
                    EXPECT_EQ(g.x, x) << face << " " << size << " at " << at;
                    EXPECT_EQ(g.rise, 0);
                    x += expected.advance;
                }
                EXPECT_EQ(at, latin.size()) << face << " " << size;
                if (text == latin) {
                    EXPECT_EQ(line.width, x);
                    EXPECT_EQ(font->textWidth(text), x);
                }
            }
}

// Shaping: Hebrew turned around, Arabic letters joined, a Devanagari vowel sign before its
// consonant; each from a face that has it, opened only when text first needs it.
TEST(SystemFonts, OtherScriptsAreShapedFromFacesThatHaveThem) {
    auto source = makeSystemFontSource();
    auto font = source->create("Verdana", 12);
    ASSERT_NE(font, nullptr);
    const auto* faces = dynamic_cast<const FaceFont*>(font.get());
    ASSERT_NE(faces, nullptr);
    TextLine line;
    font->layOut("Rain day", line);
    EXPECT_EQ(faces->facesOpen(), 1u) << "no fallback face for Latin";

    font->layOut("\xD7\x90\xD7\x91", line);  // alef bet
    ASSERT_EQ(line.glyphs.size(), 2u);
    EXPECT_EQ(line.glyphs[0].image, &font->glyph(0x05D1));
    EXPECT_EQ(line.glyphs[1].image, &font->glyph(0x05D0));
    EXPECT_LT(line.glyphs[0].x, line.glyphs[1].x);

    font->layOut("\xD8\xB3\xD8\xB3\xD8\xB3", line);  // three seen, joined: not the isolated form
    ASSERT_FALSE(line.glyphs.empty());
    for (const PlacedGlyph& g : line.glyphs) EXPECT_NE(g.image, &font->glyph(0x0633));

    font->layOut("\xE0\xA4\x95\xE0\xA4\xBF", line);  // ka, vowel sign i: drawn before the ka
    ASSERT_EQ(line.glyphs.size(), 2u);
    EXPECT_EQ(line.glyphs[1].image, &font->glyph(0x0915));
    EXPECT_TRUE(font->hasGlyph(0x0915));
    EXPECT_TRUE(font->hasGlyph(0x96E8));  // rain, in a CJK face
    EXPECT_TRUE(font->hasGlyph(0xBE44));
    EXPECT_GE(faces->facesOpen(), 3u);
    EXPECT_FALSE(font->hasGlyph(0x10FFFD)) << "a private character no face has";
}

}  // namespace zentrove
