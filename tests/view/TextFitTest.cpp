// Texts in the boxes of a layout drawn for English: translations wrap or shrink, never leave
// their box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/FontSource.h"
#include "platform/Messages.h"
#include "tools/SampleScreen.h"
#include "view/TextFit.h"

namespace zentrove {
namespace {

bool inside(const Rect& ink, const Rect& box) {
    // As the English layout has it: a glyph may reach past its box by a pixel or two (its side
    // bearing, a descender in a one-line box), which the box clips.
    constexpr int kOverhang = 2;
    return ink.left >= box.left - kOverhang && ink.right <= box.right + kOverhang && ink.top >= box.top - kOverhang &&
           ink.bottom <= box.bottom + kOverhang;
}

std::string shown(const Rect& r) {
    return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "]";
}

TEST(TextFit, ATextThatFitsIsDrawnAsItIsOneThatDoesNotWrapsOrShrinks) {
    const std::unique_ptr<FontSource> fonts = makeSystemFontSource();
    const auto font = fonts->create("Verdana", 12);
    ASSERT_NE(font, nullptr);
    TextFitter fit(*fonts);
    fit.remember(font, "Verdana", 12);
    struct Case {
        const char* text;
        Rect box;
        unsigned flags;
        bool asItIs;
    };
    const int line = font->height();
    const Case cases[] = {
        {"Apply", {0, 0, 120, 2 * line}, kAlignCenter | kAlignMiddle | kOneLine, true},
        {"Übernehmen und schließen", {0, 0, 90, 2 * line + 2}, kAlignCenter | kAlignMiddle | kOneLine, false},  // wraps
        {"Übernehmen und schließen", {0, 0, 120, line}, kAlignLeft | kAlignMiddle | kOneLine, false},           // shrinks
        {"Take your feet off\nthe pedals", {0, 0, 200, 3 * line}, kAlignLeft, true},
        {"Nehmen Sie die Füße von allen drei Pedalen", {0, 0, 150, 4 * line}, kAlignLeft, false},
        {"ペダルから足を離してそのままにしてください", {0, 0, 100, 5 * line}, kAlignLeft, false},  // no spaces to break at
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Raster fitted(300, 200), plain(300, 200);
        std::vector<DrawnText> drawn;
        Canvas a(fitted), b(plain);
        a.selectFont(font.get());
        b.selectFont(font.get());
        a.setTextColor(rgb(255, 255, 255));
        b.setTextColor(rgb(255, 255, 255));
        a.recordTexts(&drawn);
        fit.draw(a, c.text, c.box, c.flags);
        b.drawText(c.text, c.box, c.flags);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_TRUE(inside(drawn[0].ink, c.box)) << shown(drawn[0].ink) << " in " << shown(c.box);
        EXPECT_EQ(fitted.pixels == plain.pixels, c.asItIs);
        EXPECT_EQ(a.font(), font.get()) << "the canvas's font is put back";
    }
}

// Each state the frame tool draws, the panel's pages among them, and the calibration's first
// step, in English and every language there is a catalog for.
TEST(TextFit, EveryTextOfEveryPageStaysInItsBoxInEveryLanguage) {
    std::vector<std::string> languages{"C"};
    for (const std::string& l : catalogLanguages()) languages.push_back(l);
    for (const std::string& language : languages) {
        chooseLanguage({language});
        for (const char* state : {"nodevice", "identified", "connected", "applied", "panel", "profiles", "games", "calibrate"}) {
            SCOPED_TRACE(language + " " + state);
            SampleScreen screen;
            const bool calibrate = std::string(state) == "calibrate";
            ASSERT_TRUE(screen.setState(calibrate ? "panel" : state));
            if (calibrate) {
                screen.in.panel.page = layout::kCalibratePage;
                screen.in.panel.guide.text = tr("Calibrate measures your pedals and proposes\ndead zones: release them, then press each\none "
                                                "to the floor in turn. Nothing is written\nto the set until you press Apply.");
            }
            std::vector<DrawnText> drawn;
            screen.view.recordTexts(&drawn);
            screen.render();
            EXPECT_FALSE(drawn.empty());
            for (const DrawnText& t : drawn) {
                if (t.ink.width() <= 0) continue;
                EXPECT_TRUE(inside(t.ink, t.box)) << "\"" << t.text << "\": ink " << shown(t.ink) << " outside " << shown(t.box);
            }
        }
    }
    chooseLanguage({});
}

}  // namespace
}  // namespace zentrove
