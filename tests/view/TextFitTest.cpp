// Texts in the boxes of a layout drawn for English: translations wrap or shrink, never leave
// their box.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/FontSource.h"
#include "platform/Messages.h"
#include "tools/SampleScreen.h"
#include "view/TextFit.h"

namespace zentrove {
namespace {

// The overhang is allowed on all four sides alike: for a box from 0 to 120, ink from -2 to 122
// passes and 123 fails.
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

// Draws each text on two equal rasters, once through the fitter and once by the canvas alone:
// equal pixels mean the fitter left the text as it was, different ones that it wrapped or shrank
// it.
TEST(TextFit, ATextThatFitsIsDrawnAsItIsOneThatDoesNotWrapsOrShrinks) {
    const std::unique_ptr<FontSource> fonts = makeSystemFontSource();
    const auto font = fonts->create("Verdana", 12);
    ASSERT_NE(font, nullptr);
    TextFitter fit(*fonts);
    // The same face and size as given to create above: this tells the fitter what the font it will
    // meet on the canvas was made from.
    fit.remember(font, "Verdana", 12);
    struct Case {
        const char* text;
        Rect box;
        unsigned flags;
        // Whether the fitter's pixels must equal the plain canvas's. False demands a difference,
        // so a text that needed fitting but was merely clipped fails too.
        bool asItIs;
    };
    // Heights are given in lines of this font, because the system chooses which face answers to
    // Verdana; the widths are fixed pixels.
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
        // Only the fitter's canvas is recorded. A text broken into several lines still has to
        // arrive as one entry, as the size check below demands.
        a.recordTexts(&drawn);
        fit.draw(a, c.text, c.box, c.flags);
        b.drawText(c.text, c.box, c.flags);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_TRUE(inside(drawn[0].ink, c.box)) << shown(drawn[0].ink) << " in " << shown(c.box);
        EXPECT_EQ(fitted.pixels == plain.pixels, c.asItIs);
        EXPECT_EQ(a.font(), font.get()) << "the canvas's font is put back";
    }
}

// The screen as the frame tool draws it in `state`, changed by `change`; each text's ink inside
// its box, in English and every language there is a catalog for.
struct Page {
    const char* state;
    std::string what;
    // Runs after setState, so it overrides the sample values; left empty, the state is drawn as it
    // stands.
    std::function<void(SampleScreen&)> change;
    const char* shows = nullptr;  // a text the page must draw as it is
};

// Renders each page once per language, the untranslated texts ("C") first, and checks what the
// view recorded while drawing rather than the pixels.
void expectEveryTextInItsBox(const std::vector<Page>& pages) {
    std::vector<std::string> languages{"C"};
    for (const std::string& l : catalogLanguages()) languages.push_back(l);
    for (const std::string& language : languages) {
        // Chosen before the screen is filled, because the pages' changes call tr themselves and
        // get the language in force at that moment.
        chooseLanguage({language});
        for (const Page& page : pages) {
            SCOPED_TRACE(language + ": " + page.state + " " + page.what);
            // A fresh screen for each page, since states and changes build on what is there: an
            // open panel would otherwise stay open on the next page.
            SampleScreen screen;
            ASSERT_TRUE(screen.setState(page.state));
            if (page.change) page.change(screen);
            std::vector<DrawnText> drawn;
            screen.view.recordTexts(&drawn);
            screen.render();
            // An empty record would let the loop over the texts below pass without checking one.
            EXPECT_FALSE(drawn.empty());
            if (page.shows) {
                // Wrapped or not.
                const auto words = [](std::string t) {
                    // Fitting may turn a space into a line break or move a break, so both are
                    // removed on each side: "on the\nbrake" and "on the brake" both become
                    // "onthebrake".
                    t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == ' ' || c == '\n'; }), t.end());
                    return t;
                };
                EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](const DrawnText& t) { return words(t.text) == words(tr(page.shows)); }))
                    << page.shows;
            }
            for (const DrawnText& t : drawn) {
                // Text without ink, such as an empty string or spaces, has no rectangle worth
                // comparing.
                if (t.ink.width() <= 0) continue;
                EXPECT_TRUE(inside(t.ink, t.box)) << "\"" << t.text << "\": ink " << shown(t.ink) << " outside " << shown(t.box);
            }
        }
    }
    // Back to no chosen language, so that tests run later in this process do not inherit the last
    // catalog.
    chooseLanguage({});
}

TEST(TextFit, EveryStateOfTheScreenAndThePanelInEveryLanguage) {
    std::vector<Page> pages;
    for (const char* state : {"nodevice", "identified", "connected", "applied", "panel", "profiles", "games"})
        pages.push_back({state, "", {}});
    // The texts are the English originals, which the check passes through tr before looking for
    // them, so their line breaks must match the message exactly.
    const std::pair<Setting, const char*> hints[] = {
        {Setting::BrakeForce, "Adjust the brake force on the\nbrake pedal to your liking."},
        {Setting::ClutchBeginning, "Adjust the dead zone at the beginning of\nthe range of travel to your liking."},
        {Setting::GasEnd, "Adjust the dead zone at the end of\nthe range of travel to your liking."},
    };
    // Before C++20 a lambda could not capture a structured binding by name, hence the initializer
    // in the capture.
    for (const auto& [hovered, text] : hints)
        pages.push_back({"connected", "hint", [hovered = hovered](SampleScreen& s) {
                             // The order is the hint's own: the handle is hovered, a pointer move
                             // starts the wait, the clock passes the delay by 100 ms, and only
                             // then does advanceHint find it due.
                             s.editor.hover(hovered);
                             const Point at = layout::hintOrigin(400, 250);
                             s.editor.pointerMoved(s.clock.now(), at.x, at.y);
                             s.clock.advance(kHintDelayMs + 100);
                             s.editor.advanceHint(s.clock.now());
                         }, text});
    // No list at all stands for having no set; the empty list of the next page means a set without
    // backups.
    pages.push_back({"panel", "without a set", [](SampleScreen& s) { s.in.panel.history = nullptr; }});
    pages.push_back({"panel", "no backups", [](SampleScreen& s) { s.in.panel.history = std::make_shared<std::vector<HistoryRow>>(); }});
    pages.push_back({"profiles", "none", [](SampleScreen& s) { s.in.panel.profiles = std::make_shared<std::vector<ProfileRow>>(); }});
    expectEveryTextInItsBox(pages);
}

// Each message the window's pages put into the panel, with values of a usual length.
TEST(TextFit, EveryMessageOfThePanelInEveryLanguage) {
    // Takes a function rather than a finished string: the page list is built once, before the
    // languages are gone through, and the text must be translated anew for each.
    const auto note = [](std::function<std::string()> text) {
        return [text](SampleScreen& s) { s.in.panel.note = text(); };
    };
    // The "panel" state leaves the page at its default, so the calibration page is selected here
    // along with the step.
    const auto guide = [](std::int32_t step, std::function<std::string()> text) {
        return [step, text](SampleScreen& s) {
            s.in.panel.page = layout::kCalibratePage;
            s.in.panel.guide.step = step;
            s.in.panel.guide.text = text();
        };
    };
    // The sample note of the "games" state, about an unreadable device, is cleared: it would
    // appear beside verdicts it does not belong to.
    const auto games = [](std::function<std::string()> verdict, std::function<std::string()> finding) {
        return [verdict, finding](SampleScreen& s) {
            s.in.panel.games.verdict = verdict();
            s.in.panel.games.finding = finding();
            s.in.panel.games.note.clear();
        };
    };
    const std::vector<Page> pages = {
        {"profiles", "kept", note([] { return tr("The settings on the screen are kept as \"%1\".", "Endurance, night"); })},
        {"profiles", "written", note([] { return tr("The profile \"%1\" is written to the set.", "Endurance, night"); })},
        {"profiles", "on the screen", note([] { return tr("The profile \"%1\" is on the screen, not written to the set.", "Endurance, night"); })},
        {"profiles", "renamed", note([] { return tr("\"%1\" is now \"%2\".", "Endurance", "Endurance, night"); })},
        {"profiles", "deleted", note([] { return tr("The profile \"%1\" is deleted.", "Endurance, night"); })},
        {"profiles", "exported", note([] { return tr("The settings on the screen are written to\n%1", "/home/user/zentrove-1938123456789018.json"); })},
        {"profiles", "imported", note([] { return tr("The file's settings are on the screen: Apply writes\nthem to the set."); })},
        {"profiles", "no folder", note([] { return std::string(tr("There is no configuration folder to keep profiles in.")); })},
        {"panel", "start", guide(kGuideOff, [] {
             // Adjacent literals join before tr sees them, so the paragraph is one message with
             // one translation.
             return tr("Calibrate measures your pedals and proposes\ndead zones: release them, then press each\none "
                       "to the floor in turn. Nothing is written\nto the set until you press Apply.");
         })},
        {"panel", "rest", guide(kGuideRest, [] {
             return tr("Take your feet off all three pedals and\nleave them released.\n\nMeasuring where they rest...");
         })},
        {"panel", "clutch", guide(kGuidePressClutch, [] {
             return tr("Press the clutch to the floor and hold it\nthere, then press Next.\n\n(1 of 3; the bar shows its reading.)");
         })},
        {"panel", "brake", guide(kGuidePressBrake, [] {
             return tr("Press the brake to the floor and hold it\nthere, then press Next.\n\n(2 of 3; the bar shows its reading.)");
         })},
        {"panel", "gas", guide(kGuidePressGas, [] {
             return tr("Press the gas to the floor and hold it\nthere, then press Next.\n\n(3 of 3; the bar shows its reading.)");
         })},
        {"panel", "proposal", guide(kGuideProposal, [] {
             // The inner tr fills in the figures and the outer one puts the pedal's title before
             // the result, so the first line ends in "beginning 1.5 %, end 3.0 %" in English. With
             // its two-line outcomes this proposal has seven lines before any wrapping.
             return tr("%1: %2", tr(kPedalTitles[0]), tr("beginning %1 %, end %2 %", "1.5", "3.0")) + "\n" +
                    tr("%1: %2", tr(kPedalTitles[1]), tr("rests at %1 %, above its\n  full press at %2 %; left as it was", "12.5", "3.1")) +
                    "\n" + tr("%1: %2", tr(kPedalTitles[2]), tr("the set cannot hold dead zones that\n  large; left as it was")) +
                    "\n" + tr("The handles show it. Done keeps it for Apply;\nCancel puts back what was there.");
         })},
        {"panel", "did not move", guide(kGuideProposal, [] {
             // Adds the outcomes the proposal above lacks: a pedal without readings, and one that
             // went only from 40.0 to 40.2 % and counts as not moved.
             return tr("%1: %2", tr(kPedalTitles[0]), tr("no reading came; left as it was")) + "\n" +
                    tr("%1: %2", tr(kPedalTitles[1]), tr("did not move (%1 to %2 %);\n  left as it was", "40.0", "40.2")) + "\n" +
                    tr("%1: %2", tr(kPedalTitles[2]), tr("beginning %1 %, end %2 %", "0.9", "3.6")) + "\n" +
                    tr("The handles show it. Done keeps it for Apply;\nCancel puts back what was there.");
         })},
        {"panel", "applied", guide(kGuideOff, [] { return std::string(tr("The proposal is on the screen: Apply writes it\nto the set.")); })},
        {"panel", "cancelled", guide(kGuideOff, [] {
             return std::string(tr("The calibration is cancelled: the pedal set went\naway or was written to."));
         })},
        {"games", "demo", games([] { return std::string(tr("Games do not see the demo set.")); },
                                [] {
                                    return std::string(tr("It lives in this program alone. With a real set, this page shows whether "
                                                          "games read its pedals as the screen does."));
                                })},
        {"games", "unseen", games([] { return std::string(tr("What games read cannot be seen here.")); }, [] { return std::string(); })},
        {"games", "unplugged", games([] { return std::string(tr("Plug in the pedal set to see what games read.")); }, [] { return std::string(); })},
        {"games", "as set", games([] { return std::string(tr("Games read the pedals as set.")); },
                                  [] { return std::string(tr("Nothing stands between the set and games: the table shows what they read now.")); })},
        {"games", "things", games([] { return tr("Games may not read the pedals as set (%1 things).", 3); },
                                  [] { return tr("`zentrove doctor` tells all %1 and what it found.", 3); })},
    };
    expectEveryTextInItsBox(pages);
}

}  // namespace
}  // namespace zentrove
