/*
 * Puts a window, an editor and a view together on a virtual clock and draws single frames of them
 * without a display or a pedal set. A caller constructs the screen, names a state, changes the
 * inputs or the editor if it wishes, and then renders. Naming a state only fills the input records
 * and sets the editor directly; drawing happens in the render call, from whatever the two hold by
 * then. For a frame without text, a font source wraps the system's and passes its metrics through
 * while emptying the glyph images, so the layout stays that of the real fonts.
 */
#pragma once
// The screen in a chosen state, with the system's fonts and sample device values, for looking
// at a frame (zentrove-frame) and for measuring one (bench/).
#include <array>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/Clock.h"
#include "platform/FontSource.h"
#include "platform/HeadlessWindow.h"
#include "pedalset/FeatureReport.h"
#include "view/CalibrationView.h"

namespace zentrove {

// The system's fonts with their metrics but without ink: the frame without its text, to compare
// what is not text between systems whose fonts differ.
class InklessFontSource final : public FontSource {
public:
    // Null is passed on when the system source gives no font, so a caller sees a missing face as
    // it would without the wrapper.
    std::shared_ptr<const Font> create(const std::string& face, int pixelSize) override {
        auto font = system_->create(face, pixelSize);
        return font ? std::make_shared<Inkless>(std::move(font)) : nullptr;
    }

private:
    class Inkless final : public Font {
    public:
        explicit Inkless(std::shared_ptr<const Font> font) : font_(std::move(font)) {}
        int ascent() const override { return font_->ascent(); }
        int descent() const override { return font_->descent(); }
        // Returned by reference, so the emptied copy has to live in this font's cache rather than
        // in a local.
        const GlyphImage& glyph(char32_t c) const override { return inkless(font_->glyph(c)); }
        // The real font places the line and only each glyph's image pointer is exchanged, so the
        // positions stay those of the inked text. Every placed glyph must carry an image, as it is
        // dereferenced here.
        void layOut(std::string_view line, TextLine& out) const override {
            font_->layOut(line, out);
            for (PlacedGlyph& g : out.glyphs) g.image = &inkless(*g.image);
        }
        bool hasGlyph(char32_t c) const override { return font_->hasGlyph(c); }

    private:
        // Keyed by the address of the inked image: the first request copies and empties it, later
        // ones find that copy. Growing an unordered_map moves no elements, so the pointers handed
        // out in laid-out lines stay valid.
        const GlyphImage& inkless(const GlyphImage& inked) const {
            auto [it, added] = glyphs_.try_emplace(&inked, inked);
            if (added) {
                // Only the size and the two pixel pointers are cleared; the copy keeps the other
                // fields of the inked glyph.
                it->second.width = it->second.rows = 0;
                it->second.coverage = nullptr;
                it->second.colors = nullptr;
            }
            return it->second;
        }
        std::shared_ptr<const Font> font_;
        // Mutable because glyph and layOut are const and yet fill it.
        mutable std::unordered_map<const GlyphImage*, GlyphImage> glyphs_;
    };
    std::unique_ptr<FontSource> system_ = makeSystemFontSource();
};

struct SampleScreen {
    // Both arms of the conditional need one type, hence the inkless source is converted to the
    // base pointer first.
    explicit SampleScreen(bool inkless = false)
        : fonts(inkless ? std::unique_ptr<FontSource>(std::make_unique<InklessFontSource>()) : makeSystemFontSource()) {
        view.setupPaint(window);
        in.buttonStates = buttons;
        in.axisPositions = positions;
        // Connected five seconds ago; with the clock at 0 the cast gives -5000.
        in.connectTime = static_cast<std::int32_t>(clock.now() - 5000);
        editor.followSetBrakeForce(60, true);
    }

    // Members are built in this order: the window needs the clock, and the view needs the editor,
    // the fonts and the clock, so none of these may move below the member that uses it.
    VirtualClock clock;
    HeadlessWindow window{clock};
    std::unique_ptr<FontSource> fonts;
    Editor editor;
    CalibrationView view{editor, *fonts, clock};
    layout::ButtonStates buttons{1, 1};
    std::array<std::int32_t, 3> positions{21000, 40000, 52000};
    FrameInputs in;

    // nodevice | identified | connected | applied | panel (connected, with the panel open and
    // a sample history) | profiles (the same, on sample profiles) | scripts (the profiles, named
    // in Japanese, Chinese, Korean, Arabic, Hebrew, Hindi, with emoji, and right to left with a
    // number) | games (the same, on what games read of a set with the kernel's flat) | sets (no
    // device, the panel open on the game controllers attached); false for any other name.
    bool setState(const std::string& state) {
        // The name is checked before anything is touched, so false leaves the screen as it was.
        // The blocks below build on what is there, so each state wants a fresh screen.
        if (state != "nodevice" && state != "identified" && state != "connected" && state != "applied" &&
            state != "panel" && state != "profiles" && state != "scripts" && state != "games" && state != "sets")
            return false;
        if (state != "nodevice" && state != "sets") {
            in.productId = SUPPORTED_VIDPID;
            in.facts.firmwareMajor = 1;
            in.facts.firmwareMinor = 5;
            // Sixteen characters fill the array, with no terminating zero.
            in.facts.serial = std::array<char, 16>{'1', '9', '3', '8', '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1', '8'};
        }
        // "sets" is not among them: it has no device and opens the panel in its own block.
        const bool panel = state == "panel" || state == "profiles" || state == "scripts" || state == "games";
        if (state == "connected" || state == "applied" || panel) {
            in.connected = true;
            // True marks the settings as edited; for "applied", markApplied follows further down,
            // after this edit.
            editor.setDeadZones({929, 3716, 3276, 573, 2294}, true);
            editor.select(Setting::ClutchBeginning);
        }
        if (panel) {
            view.resizeFrame(layout::kScreenWidth + layout::kPanelWidth, layout::kScreenHeight);
            in.panel.open = true;
            in.panel.history = std::make_shared<std::vector<HistoryRow>>(std::vector<HistoryRow>{
                {"2026-12-16 18:42:07 UTC", "factory", "force 60", "clutch 1.5 / 3.0 %  brake 2.8 %  gas 0.9 / 3.6 %", true},
                {"2026-12-16 18:40:51 UTC", "user", "force 45", "clutch 5.7 / 1.4 %  brake 5.0 %  gas 3.5 / 0.9 %", true},
                {"damaged backup", "", "", "calibration-2026-12-15T09-12-33Z.txt", false},
                {"2026-12-14 21:03:12 UTC", "factory", "force 60", "clutch 1.5 / 3.0 %  brake 2.8 %  gas 0.9 / 3.6 %", true},
            });
            // Counted from 0: the second row, the one with force 45.
            in.panel.selected = 1;
            in.panel.canRestore = in.panel.canUndo = true;
        }
        if (state == "profiles") {
            in.panel.page = layout::kProfilesPage;
            in.panel.profiles = std::make_shared<std::vector<ProfileRow>>(std::vector<ProfileRow>{
                {"Dirt rally", "force 45", "clutch 5.7 / 1.4 %  brake 5.0 %\ngas 3.5 / 0.9 %", true},
                {"Endurance", "force 60", "clutch 1.5 / 3.0 %  brake 2.8 %\ngas 0.9 / 3.6 %", true},
                {"Old pedals", "cannot be read", "Not a settings file: `zentrove profiles` says why.", false},
                {"Wet track", "force 73", "clutch 1.5 / 3.0 %  brake 8.0 %\ngas 0.9 / 3.6 %", true},
            });
            // The second row, "Endurance"; the note below repeats its dead zones.
            in.panel.profileSelected = 1;
            // The caret at the start: where it stands after text depends on the system's font.
            in.panel.name = {"Endurance, night", 0};
            in.panel.note = "clutch 1.5 / 3.0 %  brake 2.8 %\ngas 0.9 / 3.6 %";
            in.panel.canSave = in.panel.canApplyProfile = in.panel.canRename = in.panel.canDelete = true;
            in.focus = layout::kFocusName;
        }
        if (state == "scripts") {
            in.panel.page = layout::kProfilesPage;
            in.panel.profiles = std::make_shared<std::vector<ProfileRow>>(std::vector<ProfileRow>{
                {"雨の日のレース", "force 45", "clutch 5.7 / 1.4 %  brake 5.0 %\ngas 3.5 / 0.9 %", true},
                {"周末赛道日", "force 60", "clutch 1.5 / 3.0 %  brake 2.8 %\ngas 0.9 / 3.6 %", true},
                {"비 오는 날", "force 73", "clutch 1.5 / 3.0 %  brake 8.0 %\ngas 0.9 / 3.6 %", true},
                {"يوم ممطر", "force 52", "clutch 2.0 / 2.0 %  brake 4.1 %\ngas 1.2 / 3.0 %", true},
                {"מסלול רטוב", "force 66", "clutch 1.5 / 3.0 %  brake 6.3 %\ngas 0.9 / 3.6 %", true},
                {"बारिश का दिन", "force 58", "clutch 3.1 / 1.0 %  brake 2.8 %\ngas 0.9 / 2.2 %", true},
                {"\U0001F3C1 Race day \U0001F3CE\uFE0F", "force 80", "clutch 1.5 / 3.0 %  brake 9.5 %\ngas 0.9 / 3.6 %", true},
                {"سباق 24 ساعة", "force 60", "clutch 1.5 / 3.0 %  brake 2.8 %\ngas 0.9 / 3.6 %", true},
            });
            // The Hebrew row, so the selection falls on a name written right to left.
            in.panel.profileSelected = 4;
            // Latin letters, Hebrew and a number in one name, so the field too has to lay out both
            // directions.
            in.panel.name = {"GT3 \u05D1\u05DC\u05D9\u05DC\u05D4 2", 0};
            in.panel.note = "clutch 1.5 / 3.0 %  brake 6.3 %\ngas 0.9 / 3.6 %";
            in.panel.canSave = in.panel.canApplyProfile = in.panel.canRename = in.panel.canDelete = true;
            in.focus = layout::kFocusName;
        }
        if (state == "games") {
            in.panel.page = layout::kGamesPage;
            GamesInputs& g = in.panel.games;
            // These texts do not go through tr here, so the sample stays in English whatever
            // language is chosen.
            g.verdict = "Games may not read the pedals as set.";
            g.finding = "Fuzz hides small pedal moves from every game; flat is a dead band around the middle of the travel "
                        "for games that honour it (SDL only with SDL_LINUX_JOYSTICK_DEADZONES=1) and for joydev.\nFix: "
                        "zentrove doctor --fix-session sets both to 0 until the set is unplugged; for good, install the hwdb "
                        "entry: zentrove doctor --print-hwdb | sudo tee /etc/udev/hwdb.d/61-zentrove.hwdb, then sudo "
                        "systemd-hwdb update, and unplug and plug the set in again (scripts/install does the first two).\n"
                        "`zentrove doctor` tells all 2 and what it found.";
            g.byPedal = true;
            // The first number of each triple agrees with the sample positions as a share of
            // 65535: 21000 is 32 %, 40000 is 61 % and 52000 is 79 %.
            g.pedals = {{{32, 32, 27}, {61, 65, 65}, {79, 85, 85}}};
            g.note = "/dev/input/js7 cannot be read (Permission denied).";
            g.offersFix = g.canFix = g.canCheck = true;
        }
        if (state == "sets") {
            view.resizeFrame(layout::kScreenWidth + layout::kPanelWidth, layout::kScreenHeight);
            in.panel.open = true;
            in.panel.page = layout::kSetsPage;
            SetsInputs& s = in.panel.sets;
            s.rows = std::make_shared<std::vector<SetRow>>(std::vector<SetRow>{
                {"Pedals of another make", "5678:1234", "declares the pedal set's settings report", true},
                {"Racing wheel", "046d:c283", "not a pedal set: no settings report 0xF2 of 64 bytes", false},
                {"Gamepad", "045e:028e", "not a pedal set: no settings report 0xF2 of 64 bytes", false},
            });
            // The one row whose flag is true, in keeping with canUse below and with the identifier
            // the note names.
            s.selected = 0;
            s.note = "Use this set... keeps 5678:1234 in /home/user/.config/zentrove/config, which the command line "
                     "reads too, and connects to it.";
            s.canUse = true;
        }
        if (state == "applied") {
            // Two seconds ago, which is three seconds after the connection time the constructor
            // sets.
            in.applyTime = clock.now() - 2000;
            editor.markApplied();
        }
        return true;
    }

    // The result refers to the window's frame, so it must not be used after this screen is gone.
    const Raster& render() {
        view.renderFrame(in);
        return window.lastFrame();
    }
};

}  // namespace zentrove
