// The panel beside the screen: the button that opens and closes it, and, while open, one of its
// pages: the set's history of backups with Restore and Undo, the user's profiles with the name
// to keep one under, the guided calibration, or what games read; and the keyboard's focus.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "pedalset/DeadZones.h"
#include "platform/Messages.h"
#include "platform/Printable.h"
#include "view/CalibrationView.h"
#include "view/Layout.h"
#include "view/ResponseGraph.h"
#include "view/TextFit.h"

namespace zentrove {
namespace {

// A control's look from the pointer: pressed while the press that began on it stays over it.
int lookOf(const PanelInputs& p, std::int32_t control) {
    // The enabled test comes first, so a control that cannot act keeps its disabled look even with
    // the pointer on it or a press held.
    if (!CalibrationView::panelControlEnabled(p, control)) return layout::kDisabled;
    // A press whose pointer has moved off falls back to the normal look here, before p.pressed is
    // read, and looks pressed again when the pointer returns.
    if (p.hovered != control) return layout::kNormal;
    return p.pressed == control ? layout::kPressed : layout::kHovered;
}

// A negative percentage stands for "no value" and prints as a dash, while 0 is a real reading and
// prints as "0 %".
std::string percentText(std::int32_t percent) { return percent < 0 ? "-" : std::to_string(percent) + " %"; }

}  // namespace

// The rule lookOf draws by. Most answers are flags already worked out in the inputs. Hit testing
// does not ask it: panelControlAt returns a disabled button's control too, so whoever acts on a
// hit has to check here first.
bool CalibrationView::panelControlEnabled(const PanelInputs& p, std::int32_t control) {
    using namespace layout;
    switch (control) {
        case kToggleControl:
        case kHistoryTabControl:
        case kProfilesTabControl:
        case kCalibrateTabControl:
        case kGamesTabControl: return true;
        case kGamesFixControl: return p.games.canFix;
        case kGamesCheckControl: return p.games.canCheck;
        case kUseSetControl: return p.sets.canUse;
        case kRestoreControl: return p.canRestore;
        case kUndoControl: return p.canUndo;
        case kSaveControl: return p.canSave;
        case kProfileApplyControl: return p.canApplyProfile;
        case kRenameControl: return p.canRename;
        case kDeleteControl: return p.canDelete;
        case kExportControl: return p.canExport;
        case kImportControl: return p.canImport;
        case kGuideNextControl: return p.guide.canNext;
        case kGuideCancelControl: return p.guide.canCancel;
        // The two margin buttons add their end stops to the shared flag, which keeps the margin in
        // 0..kMostMargin in single steps: at 0 "-" is disabled, at 10 "+" is.
        case kMarginDownControl: return p.guide.canChangeMargin && p.guide.margin > 0;
        case kMarginUpControl: return p.guide.canChangeMargin && p.guide.margin < kMostMargin;
        // The name field and the numbered rows land here along with kNoControl. They are drawn
        // without lookOf, so false for them says nothing about whether the pointer can hit them.
        default: return false;
    }
}

// Goes from what is shared to what is particular: the toggle, then the tabs, then the open page's
// own boxes. Rows come back as a base code plus their place on the screen, not their place in the
// list.
std::int32_t CalibrationView::panelControlAt(int x, int y, const FrameInputs& in) {
    using namespace layout;
    // Tested before p.open, since the toggle is also there while the panel is closed and is what
    // opens it.
    if (inside(kPanelToggle, x, y)) return kToggleControl;
    const PanelInputs& p = in.panel;
    if (!p.open) return kNoControl;
    if (inside(kHistoryTab, x, y)) return kHistoryTabControl;
    if (inside(kProfilesTab, x, y)) return kProfilesTabControl;
    if (inside(kCalibrateTab, x, y)) return kCalibrateTabControl;
    // This box serves the Sets tab as well: panelTab puts kSetsPage in the Games tab's place, and
    // both give the same control code.
    if (inside(kGamesTab, x, y)) return kGamesTabControl;
    // From here the page has to be known before a box is tested, because the pages share the
    // bottom row's rectangles. A point in kRestoreButton is Restore, Export, Next, Fix or Use this
    // set depending on p.page.
    if (p.page == kSetsPage) return setsControlAt(x, y, p);
    if (p.page == kGamesPage) {
        if (inside(kGamesFixButton, x, y)) return kGamesFixControl;
        if (inside(kGamesCheckButton, x, y)) return kGamesCheckControl;
        return kNoControl;
    }
    if (p.page == kCalibratePage) {
        // The first entry names std::pair so that the list's element type is deduced from it; the
        // braced entries after it convert to that type. The boxes do not overlap, so their order
        // does not matter.
        for (const auto& [box, control] : {std::pair{kGuideNextButton, kGuideNextControl}, {kGuideCancelButton, kGuideCancelControl},
                                           {kMarginDown, kMarginDownControl}, {kMarginUp, kMarginUpControl}})
            if (inside(box, x, y)) return control;
        return kNoControl;
    }
    if (p.page == kProfilesPage) {
        for (const auto& [box, control] : {std::pair{kNameField, kNameControl}, {kSaveButton, kSaveControl},
                                           {kProfileApplyButton, kProfileApplyControl}, {kRenameButton, kRenameControl},
                                           {kDeleteButton, kDeleteControl}, {kExportButton, kExportControl},
                                           {kImportButton, kImportControl}})
            if (inside(box, x, y)) return control;
        // Counts the profiles from the scrolled top down, 0 without a list. With 11 profiles and
        // profileTop 5 there are 6 rows, and a hit on the third gives kProfileRowControl + 2,
        // which is profile 7: the reader of the code adds profileTop back.
        const int rows = p.profiles ? static_cast<int>(p.profiles->size()) - p.profileTop : 0;
        for (int i = 0; i < std::min(rows, kProfileRows); ++i)
            if (inside(profileRow(i), x, y)) return kProfileRowControl + i;
        return kNoControl;
    }
    // The history is what remains once the other pages have returned, matching the last else in
    // drawPanel.
    if (inside(kRestoreButton, x, y)) return kRestoreControl;
    if (inside(kUndoButton, x, y)) return kUndoControl;
    // The history does not scroll: entries past kHistoryRows are neither hit nor drawn, and the
    // row's number is also its index in the list.
    const int rows = p.history ? static_cast<int>(p.history->size()) : 0;
    // Rows are 30 pixels high at a pitch of 32, so the two pixels between them hit nothing: row 0
    // covers y 54 to 83 and row 1 starts at 86.
    for (int i = 0; i < std::min(rows, kHistoryRows); ++i)
        if (inside(historyRow(i), x, y)) return kRowControl + i;
    return kNoControl;
}

// A two-line row, shared by the history and the sets. The background goes first because the texts
// are drawn on top of it.
void CalibrationView::drawRow(Canvas& dc, const Rect& box, const std::string& first, const std::string& second,
                              bool choosable, bool selected, bool hovered) {
    rowBackground(dc, box, choosable, selected, hovered);
    // One grey sets both lines, the second 32 darker: 224 and 192 for a row that can be chosen,
    // 128 and 96 for one that cannot.
    const int grey = choosable ? 224 : 128;
    dc.selectFont(textFont.get());
    dc.setTextColor(rgb(grey, grey, grey));
    fit_.draw(dc, first, {box.left + 4, box.top + 1, box.right - 4, box.top + 15}, kAlignLeft | kOneLine);
    dc.selectFont(smallFont.get());
    dc.setTextColor(rgb(grey - 32, grey - 32, grey - 32));
    fit_.draw(dc, second, {box.left + 4, box.top + 16, box.right - 4, box.bottom}, kAlignLeft | kOneLine);
}

// Selection wins over hover and is shown even on a row that cannot be chosen. A row with neither
// state draws nothing and leaves the panel's own fill.
void CalibrationView::rowBackground(Canvas& dc, const Rect& box, bool choosable, bool selected, bool hovered) {
    if (selected) {
        dc.selectPen({1, rgb(208, 208, 208)});
        dc.selectBrush({rgb(96, 64, 64)});
        dc.rectangle(box);
    } else if (hovered && choosable) {
        dc.selectPen({1, rgb(160, 160, 160)});
        // The same brush as the panel box, so hovering shows as an outline rather than a change of
        // fill.
        dc.selectBrush(panelBrush[2]);
        dc.rectangle(box);
    }
}

void CalibrationView::drawHistory(Canvas& dc, const PanelInputs& p) {
    using namespace layout;
    // A null list and an empty one mean different things here: no set to read backups from, or a
    // set with no backups yet. Each has its own message, placed over the first two rows.
    if (!p.history || p.history->empty()) {
        dc.selectFont(smallFont.get());
        dc.setTextColor(rgb(192, 192, 192));
        fit_.draw(dc, !p.history ? tr("Plug in the pedal set to see its backups.")
                               : tr("No backups yet: one is taken before\nevery write to the set."),
                    {historyRow(0).left + 4, historyRow(0).top + 4, historyRow(0).right, historyRow(1).bottom},
                    kAlignLeft);
    } else {
        const std::vector<HistoryRow>& rows = *p.history;
        // The same bound as in panelControlAt, so the row under the pointer is the one drawn
        // there.
        for (int i = 0; i < std::min(static_cast<int>(rows.size()), kHistoryRows); ++i) {
            const HistoryRow& r = rows[static_cast<std::size_t>(i)];
            // An entry without a kind shows its time alone; its force is left out too.
            drawRow(dc, historyRow(i), r.kind.empty() ? r.time : r.time + "   " + r.kind + "   " + r.force, r.values,
                    r.choosable, i == p.selected, p.hovered == kRowControl + i);
        }
    }
    drawButton(dc, tr("Restore..."), kRestoreButton, lookOf(p, kRestoreControl));
    drawButton(dc, tr("Undo (Ctrl+Z)"), kUndoButton, lookOf(p, kUndoControl));
}

void CalibrationView::drawProfiles(Canvas& dc, const PanelInputs& p, bool nameFocused) {
    using namespace layout;
    if (!p.profiles || p.profiles->empty()) {
        dc.selectFont(smallFont.get());
        dc.setTextColor(rgb(192, 192, 192));
        fit_.draw(dc, tr("No profiles yet: type a name below, and Save\nkeeps the screen's settings as one."),
                    {profileRow(0).left + 4, profileRow(0).top + 4, profileRow(0).right, profileRow(3).bottom}, kAlignLeft);
    } else {
        const std::vector<ProfileRow>& rows = *p.profiles;
        // Stays in step with the row count in panelControlAt. A profileTop at or past the end
        // gives zero or less and the loop does not run; a negative one would index before the
        // list.
        const int shown = std::min(static_cast<int>(rows.size()) - p.profileTop, kProfileRows);
        for (int i = 0; i < shown; ++i) {
            const int at = p.profileTop + i;
            const ProfileRow& r = rows[static_cast<std::size_t>(at)];
            const Rect box = profileRow(i);
            // Selection is compared by index in the list, hover by place on the screen, because
            // the control codes number the visible rows. With profileTop 5, row 2 is selected when
            // profileSelected is 7 and hovered when p.hovered is kProfileRowControl + 2.
            // Unreadable profiles still take the hover outline; only their text is dimmed.
            rowBackground(dc, box, true, at == p.profileSelected, p.hovered == kProfileRowControl + i);
            const int grey = r.readable ? 224 : 128;
            dc.selectFont(textFont.get());
            dc.setTextColor(rgb(grey, grey, grey));
            const Rect text{box.left + 4, box.top, box.right - 4, box.bottom};
            // The force keeps its full width at the right edge, and the name gets what is left.
            dc.drawText(r.force, text, kAlignRight | kAlignMiddle | kOneLine);
            // The name's box ends 8 pixels short of the force: of the row's 284 pixels of text, a
            // force 30 pixels wide leaves 246.
            dc.drawText(printable(r.name), {text.left, text.top, text.right - textFont->textWidth(r.force) - 8, text.bottom},
                        kAlignLeft | kAlignMiddle | kOneLine);
        }
    }
    dc.selectFont(textFont.get());
    dc.setTextColor(rgb(192, 192, 192));
    fit_.draw(dc, tr("Name"), kNameLabel, kAlignLeft | kAlignMiddle | kOneLine);
    // The field has no separate focus rectangle: a white outline and the caret are what show it
    // has the keyboard.
    dc.selectPen({1, rgb(nameFocused ? 255 : 142, nameFocused ? 255 : 145, nameFocused ? 255 : 148)});
    dc.selectBrush({rgb(24, 24, 24)});
    dc.rectangle(kNameField);
    // The text scrolls left so that the caret stays inside the field.
    const Rect inner = inset(kNameField, 3);
    const std::string_view text = p.name.text;
    // The caret is an offset into the text and must not exceed its length, since substr throws
    // past the end. Its column is the width of the text before it, so this has to be measured in
    // the font selected for drawing.
    const int caretAt = textFont->textWidth(text.substr(0, p.name.caret));
    // Nothing moves until the caret would pass 228 of the field's inner 230 pixels. A caret at 100
    // gives shift 0; one at 300 gives 72, which puts it at 228, with a pixel to spare after its
    // own one-pixel line.
    const int shift = std::max(0, caretAt - (inner.width() - 2));
    dc.setTextColor(rgb(240, 240, 240));
    dc.drawText(text, {inner.left - shift, inner.top, inner.right, inner.bottom}, kAlignLeft | kAlignMiddle | kOneLine);
    if (nameFocused) dc.fill({inner.left + caretAt - shift, inner.top + 1, inner.left + caretAt - shift + 1, inner.bottom - 1}, rgb(255, 255, 255));
    drawButton(dc, tr("Save"), kSaveButton, lookOf(p, kSaveControl));
    drawButton(dc, tr("Apply"), kProfileApplyButton, lookOf(p, kProfileApplyControl));
    drawButton(dc, tr("Rename"), kRenameButton, lookOf(p, kRenameControl));
    drawButton(dc, tr("Delete"), kDeleteButton, lookOf(p, kDeleteControl));
    drawButton(dc, tr("Export..."), kExportButton, lookOf(p, kExportControl));
    drawButton(dc, tr("Import..."), kImportButton, lookOf(p, kImportControl));
    dc.selectFont(smallFont.get());
    dc.setTextColor(rgb(192, 192, 192));
    fit_.draw(dc, p.note, kProfileNote, kAlignLeft);
}

void CalibrationView::drawGuide(Canvas& dc, const PanelInputs& p) {
    using namespace layout;
    const GuideInputs& g = p.guide;
    dc.selectFont(textFont.get());
    dc.setTextColor(rgb(224, 224, 224));
    fit_.draw(dc, g.text, kGuideText, kAlignLeft);
    // Negative values mean absent. With neither progress nor reading, the bar's track is not drawn
    // either.
    if (g.progress >= 0 || g.reading >= 0) {
        dc.selectPen(trackPen);
        dc.selectBrush(trackBrush);
        dc.rectangle(kGuideBar);
        const Rect inner = inset(kGuideBar, 2);
        // Turns a share of the whole into a column inside the bar. The clamp keeps values outside
        // the range from drawing past its ends: a reading of 32768 out of 65535 fills 140 of the
        // 280 pixels, and anything above 65535 fills 280. The whole is a divisor and must not be
        // 0.
        const auto across = [&](std::int64_t part, std::int64_t whole) {
            return inner.left + static_cast<int>(std::clamp<std::int64_t>(part, 0, whole) * inner.width() / whole);
        };
        // Progress takes precedence when both are given, and the highest-reading line then does
        // not appear.
        if (g.progress >= 0) {
            dc.fill({inner.left, inner.top, across(g.progress, 100), inner.bottom}, rgb(160, 112, 32));
        } else {
            dc.fill({inner.left, inner.top, across(g.reading, 65535), inner.bottom}, rgb(0, 160, 0));
            // The highest reading of the step: a line the bar has reached.
            if (g.high >= 0) dc.fill({across(g.high, 65535) - 1, kGuideBar.top, across(g.high, 65535) + 1, kGuideBar.bottom}, rgb(255, 255, 255));
        }
    }
    dc.setTextColor(rgb(192, 192, 192));
    // TRANSLATORS: %1 is a number; the margin left at each end of a pedal's travel.
    fit_.draw(dc, tr("Margin: %1 %", g.margin), kMarginLabel, kAlignLeft | kAlignMiddle | kOneLine);
    drawButton(dc, "-", kMarginDown, lookOf(p, kMarginDownControl));
    drawButton(dc, "+", kMarginUp, lookOf(p, kMarginUpControl));
    // One control carries three labels, so kGuideNextControl alone does not tell which was
    // pressed; the guide's step does.
    const char* next = g.step == kGuideOff ? tr("Start") : g.step == kGuideProposal ? tr("Done") : tr("Next");
    drawButton(dc, next, kGuideNextButton, lookOf(p, kGuideNextControl));
    drawButton(dc, tr("Cancel"), kGuideCancelButton, lookOf(p, kGuideCancelControl));
}

// Takes the whole frame's inputs rather than the panel's, because the Set column is worked out
// here from the live axis positions.
void CalibrationView::drawGames(Canvas& dc, const FrameInputs& in) {
    using namespace layout;
    const PanelInputs& p = in.panel;
    const GamesInputs& g = p.games;
    const int width = kGamesText.width();
    dc.selectFont(textFont.get());
    dc.setTextColor(rgb(224, 224, 224));
    fit_.draw(dc, g.verdict, kGamesVerdict, kAlignLeft | kOneLine);
    dc.selectFont(smallFont.get());
    if (g.byPedal) {
        // TRANSLATORS: column heads: the value the set sends, what a game reads through the
        // event device, with the kernel's flat applied, and through the old joystick device.
        const char* const kHeads[5] = {"", trc("games column", "Set"), trc("games column", "Event"),
                                       trc("games column", "Flat"), trc("games column", "Joystick")};
        // The API's one value under a heading as wide as two columns.
        const int columns = g.throughApi ? 3 : 5;
        dc.setTextColor(rgb(160, 160, 160));
        fit_.draw(dc, kHeads[1], gamesCell(0, 1), kAlignRight | kOneLine);
        // The heading spans columns 2 and 3 and is aligned to the right edge of column 3, where
        // the single value below it is drawn.
        if (g.throughApi)
            fit_.draw(dc, "DirectInput", {gamesCell(0, 2).left, gamesCell(0, 2).top, gamesCell(0, 3).right, gamesCell(0, 2).bottom}, kAlignRight | kOneLine);
        else
            for (int c = 2; c < 5; ++c) fit_.draw(dc, kHeads[c], gamesCell(0, c), kAlignRight | kOneLine);
        dc.setTextColor(rgb(224, 224, 224));
        // Row 0 holds the headings, so pedal n is in row n + 1, which fills the table's four rows.
        for (int axis = 0; axis < 3; ++axis) {
            const auto& read = g.pedals[static_cast<std::size_t>(axis)];
            // Stays -1, printed as a dash, unless a supported set is connected.
            std::int32_t set = -1;
            if (in.connected && supported(in)) {
                // From the same values the pedal's graph is drawn with.
                const GraphInputs gi = graphInputs(axis, settings().values.deadZones, settings().values.brakeForce);
                const std::int32_t M = fullScale(in);
                const std::int32_t out = responseOutput(in.axisPositions[static_cast<std::size_t>(axis)], gi.begin, gi.end, gi.gain, M);
                // Adding half of M before dividing rounds to the nearest percent: if M were 1000,
                // an output of 124 would give 12 and one of 125 would give 13.
                set = static_cast<std::int32_t>((static_cast<std::int64_t>(out) * 100 + M / 2) / M);
            }
            // Indexed by table column, so the three readings start at cell 2.
            const std::string cells[5] = {tr(kPedalTitles[axis]), percentText(set), percentText(read[0]), percentText(read[1]),
                                          percentText(read[2])};
            fit_.draw(dc, cells[0], gamesCell(axis + 1, 0), kAlignLeft | kOneLine);
            dc.drawText(cells[1], gamesCell(axis + 1, 1), kAlignRight | kOneLine);
            // Through the API the loop runs once and puts the first reading in column 3, under the
            // wide heading; otherwise columns 2 to 4 each get their own reading.
            for (int c = 2; c < columns; ++c) dc.drawText(cells[c], gamesCell(axis + 1, g.throughApi ? 3 : c), kAlignRight | kOneLine);
        }
    } else {
        dc.setTextColor(rgb(224, 224, 224));
        // Without values per pedal, the free text takes the table's place. It is wrapped with the
        // small font's widths, so that font must be the one selected when it is drawn.
        fit_.draw(dc, wrapped(*smallFont, g.values, width), kGamesTable, kAlignLeft);
    }
    dc.setTextColor(rgb(192, 192, 192));
    // Without values the text moves up into their place.
    const Rect text{kGamesText.left, g.byPedal || !g.values.empty() ? kGamesText.top : kGamesTableTop, kGamesText.right, kGamesText.bottom};
    // The note goes above the finding on its own line; the empty case is split off so that the
    // finding does not start with a blank line.
    fit_.draw(dc, wrapped(*smallFont, g.note.empty() ? g.finding : g.note + "\n" + g.finding, width), text, kAlignLeft);
    // offersFix decides whether the button is drawn at all, canFix whether it looks enabled.
    if (g.offersFix) drawButton(dc, tr("Fix for this session"), kGamesFixButton, lookOf(p, kGamesFixControl));
    drawButton(dc, tr("Check again"), kGamesCheckButton, lookOf(p, kGamesCheckControl));
}

void CalibrationView::drawPanel(Canvas& dc, const FrameInputs& in) {
    using namespace layout;
    const PanelInputs& p = in.panel;
    // Drawn before the early return, so that a closed panel still shows the button that opens it.
    drawButton(dc, p.open ? tr("<< Less") : tr("More >>"), kPanelToggle, lookOf(p, kToggleControl));
    if (!p.open) return;

    // The box is filled before the tabs and the page, which lie inside it and would otherwise be
    // painted over.
    dc.selectPen(panelPen[2]);
    dc.selectBrush(panelBrush[2]);
    dc.rectangle(kPanelBox);
    // The open page's tab looks pressed.
    drawButton(dc, tr("History"), kHistoryTab, p.page == kHistoryPage ? kPressed : lookOf(p, kHistoryTabControl));
    drawButton(dc, tr("Profiles"), kProfilesTab, p.page == kProfilesPage ? kPressed : lookOf(p, kProfilesTabControl));
    drawButton(dc, tr("Calibrate"), kCalibrateTab, p.page == kCalibratePage ? kPressed : lookOf(p, kCalibrateTabControl));
    // The fourth tab changes its label and page with the connection but keeps its box and its
    // control code, as panelControlAt expects.
    if (in.connected) drawButton(dc, tr("Games"), kGamesTab, p.page == kGamesPage ? kPressed : lookOf(p, kGamesTabControl));
    else drawButton(dc, tr("Sets"), kGamesTab, p.page == kSetsPage ? kPressed : lookOf(p, kGamesTabControl));
    // The focus belongs to the frame's inputs, not the panel's, so the name field's share of it is
    // passed as a flag. A page matching none of these tests shows the history.
    if (p.page == kProfilesPage) drawProfiles(dc, p, in.focus == kFocusName);
    else if (p.page == kCalibratePage) drawGuide(dc, p);
    else if (p.page == kGamesPage) drawGames(dc, in);
    else if (p.page == kSetsPage) drawSets(dc, p);
    else drawHistory(dc, p);

    // The Games page is left out because its text runs down to row 326, across the rows these
    // words would take.
    if (in.connected && supported(in) && p.page != kGamesPage) {
        // From the same gain and beginning dead zone the brake's graph is drawn with.
        const GraphInputs g = graphInputs(1, settings().values.deadZones, settings().values.brakeForce);
        const std::string words = tr("Brake force %1: full braking at %2 % of the\nbrake pedal's travel.",
                                     settings().values.brakeForce, fullBrakingPercent(g.begin, g.gain, fullScale(in)));
        dc.selectFont(textFont.get());
        dc.setTextColor(rgb(192, 192, 192));
        fit_.draw(dc, words, kBrakeForceWords, kAlignLeft);
    }
}

// Draws one outline for the stop that has the focus. It has to follow the drawing of the controls,
// since the outlines inside buttons would be covered by the buttons themselves.
void CalibrationView::drawFocus(Canvas& dc, const FrameInputs& in) {
    using namespace layout;
    Rect r;
    switch (in.focus) {
        case kFocusSlider: r = kSliderFocus; break;
        case kFocusFactory: r = inset(buttonRect(kFactoryButtonTop), 4); break;
        case kFocusToggle: r = inset(kPanelToggle, 4); break;
        case kFocusApply: r = inset(buttonRect(kApplyButtonTop), 4); break;
        // The tabs are a single stop, and the outline follows the open page; panelTab also accepts
        // kSetsPage. The inset is 3 rather than 4, as a tab is only 20 pixels high.
        case kFocusTabs: r = inset(panelTab(in.panel.page), 3); break;
        case kFocusHistory: r = kHistoryFocus; break;
        // The bottom row's rectangles are shared between pages, so this stop and those for Export,
        // Next, Fix and Use this set outline the same place.
        case kFocusRestore: r = inset(kRestoreButton, 4); break;
        case kFocusUndo: r = inset(kUndoButton, 4); break;
        case kFocusProfiles: r = kProfilesFocus; break;
        case kFocusSave: r = inset(kSaveButton, 4); break;
        case kFocusProfileApply: r = inset(kProfileApplyButton, 4); break;
        case kFocusRename: r = inset(kRenameButton, 4); break;
        case kFocusDelete: r = inset(kDeleteButton, 4); break;
        case kFocusExport: r = inset(kExportButton, 4); break;
        case kFocusImport: r = inset(kImportButton, 4); break;
        case kFocusMarginDown: r = inset(kMarginDown, 3); break;
        case kFocusMarginUp: r = inset(kMarginUp, 3); break;
        case kFocusGuideNext: r = inset(kGuideNextButton, 4); break;
        case kFocusGuideCancel: r = inset(kGuideCancelButton, 4); break;
        case kFocusGamesFix: r = inset(kGamesFixButton, 4); break;
        case kFocusGamesCheck: r = inset(kGamesCheckButton, 4); break;
        case kFocusSets: r = kSetsFocus; break;
        case kFocusUseSet: r = inset(kUseSetButton, 4); break;
        // No outline from here for the graph handles, the name field, which drawProfiles marks
        // itself, or no focus at all.
        default: return;
    }
    dc.selectPen({1, rgb(255, 255, 255)});
    // The rectangle may add only a line: the slider's and the lists' outlines enclose everything
    // they frame, and a fill would hide it.
    dc.selectBrush({0, true});
    dc.rectangle(r);
}

// --- The Sets page -------------------------------------------------------------------------------

std::int32_t CalibrationView::setsControlAt(int x, int y, const PanelInputs& p) {
    using namespace layout;
    // Reached from panelControlAt after the toggle and the tabs have been ruled out, so only this
    // page's own boxes are tested.
    if (inside(kUseSetButton, x, y)) return kUseSetControl;
    // Counted from the scrolled top, as with the profiles: a hit gives the visible row, and s.top
    // has to be added to find the controller.
    const int rows = p.sets.rows ? static_cast<int>(p.sets.rows->size()) - p.sets.top : 0;
    for (int i = 0; i < std::min(rows, kSetRows); ++i)
        if (inside(setRow(i), x, y)) return kSetRowControl + i;
    return kNoControl;
}

void CalibrationView::drawSets(Canvas& dc, const PanelInputs& p) {
    using namespace layout;
    const SetsInputs& s = p.sets;
    const int width = kSetsNote.width();
    // Unlike the history, a missing list and an empty one read the same here.
    if (!s.rows || s.rows->empty()) {
        dc.selectFont(smallFont.get());
        dc.setTextColor(rgb(192, 192, 192));
        fit_.draw(dc, wrapped(*smallFont, tr("No game controller is attached."), width),
                    {setRow(0).left + 4, setRow(0).top + 4, setRow(0).right, setRow(1).bottom}, kAlignLeft);
    } else {
        const std::vector<SetRow>& rows = *s.rows;
        // With 7 controllers and top 3, four rows are shown, holding entries 3 to 6; the fifth
        // place stays empty.
        const int shown = std::min(static_cast<int>(rows.size()) - s.top, kSetRows);
        for (int i = 0; i < shown; ++i) {
            const int at = s.top + i;
            const SetRow& r = rows[static_cast<std::size_t>(at)];
            // A controller that cannot be chosen is dimmed and ignores hovering, yet still shows
            // as selected when it is, so the note below can refer to it.
            drawRow(dc, setRow(i), r.ids + "   " + r.name, r.mark, r.choosable, at == s.selected, p.hovered == kSetRowControl + i);
        }
    }
    dc.selectFont(smallFont.get());
    dc.setTextColor(rgb(192, 192, 192));
    fit_.draw(dc, wrapped(*smallFont, s.note, width), kSetsNote, kAlignLeft);
    drawButton(dc, tr("Use this set..."), kUseSetButton, lookOf(p, kUseSetControl));
}

// Draws without any condition of its own, so the caller decides when it applies. The box ends at
// row 327, just above the Apply button at 330.
void CalibrationView::drawSetsHint(Canvas& dc) {
    const Rect& box = layout::kSetsHint;
    dc.selectFont(smallFont.get());
    dc.setTextColor(rgb(160, 160, 160));
    // Wrapped to the column's 128 pixels, so a longer translation takes more lines rather than
    // more width.
    fit_.draw(dc, wrapped(*smallFont, tr("F9 lists the game controllers attached."), box.width()), box, kAlignLeft);
}

}  // namespace zentrove
