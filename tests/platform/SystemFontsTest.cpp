// The real font stack (fontconfig and FreeType on Linux, GDI on Windows): the faces the screen
// asks for, at the pixel sizes of the point sizes at 96 dpi.
#include <gtest/gtest.h>

#include "platform/FontSource.h"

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

}  // namespace zentrove
