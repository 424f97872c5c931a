#pragma once
// The screen's geometry, in client pixels: the buttons, the slider, the graphs and their handles,
// each written here once and used both to draw it and to hit-test it, with the element numbers
// the dialog and the view share.
//
// Drawn rectangles are right/bottom exclusive (GDI's); hit tests are inclusive ranges. Where a
// hit area is not exactly what is drawn, it is derived from the drawn geometry here, and the
// offset is said next to it.
#include <array>
#include <cstddef>
#include <cstdint>

#include "pedalset/DeadZones.h"
#include "platform/Raster.h"

namespace zentrove::layout {

// --- Buttons ---------------------------------------------------------------------------------

// Press codes: what buttonAt returns and what the window's pressed button holds. kPressLeft: the
// press began on a button and the pointer left it.
enum PressCode : std::int32_t { kPressLeft = -2, kPressNone = -1, kPressFactory = 0, kPressApply = 1 };
// ButtonState and ButtonLook values.
enum ButtonState : std::int32_t { kDisabled = 0, kNormal = 1, kHovered = 2, kPressed = 3 };
// Each button's state as the pointer left it.
struct ButtonStates {
    std::int32_t factory = kDisabled;
    std::int32_t apply = kDisabled;
    bool operator==(const ButtonStates&) const = default;
};

constexpr int kFactoryButtonTop = 180;
constexpr int kApplyButtonTop = 330;
// Outline over [630, 758) x [top, top + 32); hit over exactly the drawn pixels.
constexpr Rect buttonRect(int top) { return {630, top, 758, top + 32}; }
constexpr bool inButtonColumn(int x) { return x >= buttonRect(0).left && x < buttonRect(0).right; }
constexpr bool inButtonRows(int y, int top) { return y >= buttonRect(top).top && y < buttonRect(top).bottom; }

// --- Brake-force slider ----------------------------------------------------------------------

// The track, and the thumb of force b (0..100) drawn one pixel inside it over 338 pixels.
constexpr Rect kSliderTrack{265, 350, 605, 362};
constexpr Rect sliderThumb(int b) { return {266 + (b * 338) / 101, 351, 266 + (b * 338 + 338) / 101, 361}; }
constexpr Rect kSliderCaption{265, 363, 605, 395};
// The thumb is hit over the track's own 101 steps of 340 / 101 pixels, one row below the
// track included; a drag sets the force from the step under the pointer.
constexpr int kSliderLeft = kSliderTrack.left;
constexpr int kSliderWidth = kSliderTrack.right - kSliderTrack.left;  // 340
constexpr bool onThumb(int x, int y, int b) {
    return x >= kSliderLeft + kSliderWidth * b / 101 && x <= kSliderLeft + kSliderWidth * (b + 1) / 101 &&
           y >= kSliderTrack.top && y <= kSliderTrack.bottom;
}
constexpr float kSliderStep = static_cast<float>(kSliderWidth) / 101.0f;  // 3.3663366 in single precision
// A slider drag stays alive over these rows.
constexpr bool inSliderDragRows(int y) { return y >= 318 && y <= 394; }

// --- Response graphs and their handles -------------------------------------------------------

// The left edge L of each axis's graph (clutch, brake, gas): input track over [L, L + 20),
// output track over [L + 36, L + 46), over rows [kGraphTop, kGraphBottom). A bar of q pixels
// rises from row kGraphBottom - 1 to kGraphBottom - 1 - q.
constexpr int kGraphLeft[3] = {285, 410, 540};
constexpr int kGraphTop = 35, kGraphBottom = 291;
constexpr int kInputTrackWidth = 20, kOutputTrackLeft = 36, kOutputTrackWidth = 10;
// A handle is drawn as a line over columns L - 6 .. L + 24 with fans from its ends out to
// L - 12 and L + 30, six rows up and down; it is hit over columns L - 13 .. L + 29: the drawn
// span shifted one column left.
constexpr int kHandleLineLeft = -6, kHandleLineRight = 24, kHandleFanLeft = -12, kHandleFanRight = 30, kHandleFan = 6;
constexpr bool onHandleColumns(int x, int axis) {
    return x >= kGraphLeft[axis] + kHandleFanLeft - 1 && x <= kGraphLeft[axis] + kHandleFanRight - 1;
}
// Everything a handle at `row` draws, with a pixel of the pen's width around it.
constexpr Rect handleArea(int axis, int row) {
    return {kGraphLeft[axis] + kHandleFanLeft - 1, row - kHandleFan - 1, kGraphLeft[axis] + kHandleFanRight + 1,
            row + kHandleFan + 2};
}
// The handle lines: the end dead zone's at row 34 + q, the beginning's at 290 - q, where
// q = value / 4 / k (k: 64 with the supported set, 1 without).
constexpr int endHandleRow(int q) { return kGraphTop - 1 + q; }
constexpr int beginningHandleRow(int q) { return kGraphBottom - 1 - q; }
// Hovered over rows -5 .. +7 of its line. Grabbed over the same rows for an end handle, and
// over -6 .. +6 for a beginning handle: one row higher than its hover band.
constexpr bool hoversHandle(int y, int row) { return y >= row - 5 && y <= row + 7; }
constexpr bool grabsEndHandle(int y, int row) { return y >= row - 5 && y <= row + 7; }
constexpr bool grabsBeginningHandle(int y, int row) { return y >= row - 6 && y <= row + 6; }
// The value a dragged handle takes from the pointer's row, before its limits.
constexpr std::int32_t endValueAt(int y, int k) { return (y - kGraphTop) * 4 * k; }
constexpr std::int32_t beginningValueAt(int y, int k) { return (kGraphBottom - 1 - y) * 4 * k; }

// A graph's texts: its pedal's name and live position under it, the end dead zone's percentage
// beside the end handle (row q + 34 of the end's depth q), the beginning's beside the beginning
// handle (its height p), and the output's beside the output bar's top (its height o).
constexpr Rect graphLabel(int axis) { return {kGraphLeft[axis] - 50, 296, kGraphLeft[axis] + 70, 316}; }
constexpr Rect graphPosition(int axis) { return {kGraphLeft[axis] - 50, 316, kGraphLeft[axis] + 70, 331}; }
constexpr Rect endPercent(int axis, int q) { return {kGraphLeft[axis] - 53, q + 43, kGraphLeft[axis] - 3, q + 58}; }
constexpr Rect beginningPercent(int axis, int p) {
    return {kGraphLeft[axis] - 53, 268 - p, kGraphLeft[axis] - 3, 283 - p};
}
constexpr Rect outputPercent(int axis, int o) { return {kGraphLeft[axis] + 48, 285 - o, kGraphLeft[axis] + 98, 305 - o}; }

// The three panels (at rest; while a message slides each widens by e pixels on its inner
// sides) and the columns over which a handle drag stays alive. The brake's drag columns end at
// 493, short of its panel's 499.
constexpr int kPanelLeft[3] = {252, 376, 506};
constexpr int kPanelRight[3] = {369, 499, 623};
constexpr int kPanelTop = 26, kPanelBottom = 400;
constexpr Rect panel(int axis, int e) {
    return {kPanelLeft[axis] - (axis > 0 ? e : 0), kPanelTop, kPanelRight[axis] + (axis < 2 ? e : 0), kPanelBottom};
}
constexpr int kDragLeft[3] = {252, 376, 506};
constexpr int kDragRight[3] = {369, 493, 623};
constexpr bool inHandleDragZone(int x, int y, int axis) {
    return x >= kDragLeft[axis] && x <= kDragRight[axis] && y >= 0 && y <= 400;
}

// --- The legend, the set's texts, the logo -------------------------------------------------------

// The legend's rows (dead zone, raw values, final values): a colour square and its caption.
constexpr Rect legendSquare(int row) { return {630, 60 + 25 * row, 642, 72 + 25 * row}; }
constexpr Rect legendCaption(int row) { return {646, 58 + 25 * row, 726, 72 + 25 * row}; }
constexpr Rect kFirmwareText{20, 333, 220, 347};
constexpr Rect kSerialText{20, 351, 220, 365};
constexpr int kLogoLeft = 20, kLogoTop = 95;

// --- Messages ----------------------------------------------------------------------------------

// The box of the sliding message whose baseline row is y: the unplug message is wider.
constexpr Rect messageBox(bool unplug, int y) {
    return unplug ? Rect{140, y - 100, 740, y - 10} : Rect{240, y - 100, 640, y - 40};
}
// Its drop shadow's offset.
constexpr int kShadowX = 3, kShadowY = 2;

// --- Hint box --------------------------------------------------------------------------------

constexpr int kHintWidth = 240, kHintHeight = 42;
// Where the box goes for the pointer at (x, y): right of and below it, or left of and above it
// near the right and bottom edges.
constexpr Point hintOrigin(int x, int y) {
    return {x + kHintWidth < 740 ? x + 10 : x - 250, y + kHintHeight <= 360 ? y + 12 : y - 54};
}
// The hint's text inside its box at (x, y).
constexpr Rect hintText(int x, int y) { return {x + 4, y + 4, x + kHintWidth - 4, y + kHintHeight - 4}; }

// --- The panel beside the screen --------------------------------------------------------------

// The screen's own width; the panel adds its columns to the right of it.
constexpr int kScreenWidth = 764, kScreenHeight = 388;
constexpr int kPanelWidth = 320;
// The button that opens and closes it, in the right-hand column between the two buttons.
constexpr Rect kPanelToggle{630, 256, 758, 282};
// What the panel's controls are, for hit tests and looks: the toggle, the two pages' tabs and
// buttons, the profile's name, and the rows of the history and of the profiles from
// kRowControl and kProfileRowControl on.
enum PanelControl : std::int32_t {
    kNoControl = -1,
    kToggleControl = 0,
    kRestoreControl,
    kUndoControl,
    kHistoryTabControl,
    kProfilesTabControl,
    kNameControl,
    kSaveControl,
    kProfileApplyControl,
    kRenameControl,
    kDeleteControl,
    kExportControl,
    kImportControl,
    kCalibrateTabControl,
    kGuideNextControl,
    kGuideCancelControl,
    kMarginDownControl,
    kMarginUpControl,
    kGamesTabControl,
    kGamesFixControl,
    kGamesCheckControl,
    kUseSetControl,
    kRowControl = 100,
    kProfileRowControl = 200,
    kSetRowControl = 300,
};
// The panel's pages: the history of the set's calibration, the user's profiles, the guided
// calibration, and what games read.
enum PanelPage : std::int32_t { kHistoryPage = 0, kProfilesPage = 1, kCalibratePage = 2, kGamesPage = 3, kPanelPages = 4 };
// Without a set the Games page's tab shows the game controllers attached, to choose the set among
// them.
constexpr std::int32_t kSetsPage = kPanelPages;
constexpr Rect kPanelBox{kScreenWidth + 6, 26, kScreenWidth + kPanelWidth - 6, 400};
constexpr Rect panelTab(int page) {
    if (page == kSetsPage) page = kGamesPage;
    return {kScreenWidth + 14 + 73 * page, 30, kScreenWidth + 83 + 73 * page, 50};
}
constexpr Rect kHistoryTab = panelTab(kHistoryPage);
constexpr Rect kProfilesTab = panelTab(kProfilesPage);
constexpr Rect kCalibrateTab = panelTab(kCalibratePage);
constexpr Rect kGamesTab = panelTab(kGamesPage);
// The history's rows: a line of time and kind, a line of values.
constexpr int kHistoryRows = 7, kRowTop = 54, kRowHeight = 32;
constexpr Rect historyRow(int i) {
    return {kScreenWidth + 14, kRowTop + kRowHeight * i, kScreenWidth + kPanelWidth - 14, kRowTop + kRowHeight * i + kRowHeight - 2};
}
// The profiles' rows, a line each (name and force); more scroll with the selection.
constexpr int kProfileRows = 8, kProfileRowHeight = 16;
constexpr Rect profileRow(int i) {
    return {kScreenWidth + 14, kRowTop + kProfileRowHeight * i, kScreenWidth + kPanelWidth - 14,
            kRowTop + kProfileRowHeight * (i + 1)};
}
// Below the profiles: the name to save or rename to, its four buttons, and two lines that say
// what the last of them did, why the name will not do, or what the chosen profile holds.
constexpr Rect kNameLabel{kScreenWidth + 18, 188, kScreenWidth + 66, 208};
constexpr Rect kNameField{kScreenWidth + 66, 186, kScreenWidth + 302, 208};
constexpr Rect kSaveButton{kScreenWidth + 18, 214, kScreenWidth + 83, 240};
constexpr Rect kProfileApplyButton{kScreenWidth + 91, 214, kScreenWidth + 156, 240};
constexpr Rect kRenameButton{kScreenWidth + 164, 214, kScreenWidth + 229, 240};
constexpr Rect kDeleteButton{kScreenWidth + 237, 214, kScreenWidth + 302, 240};
constexpr Rect kProfileNote{kScreenWidth + 18, 246, kScreenWidth + kPanelWidth - 18, 282};
constexpr std::size_t kNameCharacters = 64;
// The guided calibration: what to do now (or the proposal), a bar of the time at rest or of the
// pressed pedal's reading, the margin with its two buttons, and Start / Next / Done and Cancel in
// the bottom row.
constexpr Rect kGuideText{kScreenWidth + 18, 58, kScreenWidth + kPanelWidth - 18, 178};
constexpr Rect kGuideBar{kScreenWidth + 18, 184, kScreenWidth + kPanelWidth - 18, 200};
constexpr Rect kMarginLabel{kScreenWidth + 18, 214, kScreenWidth + 150, 240};
constexpr Rect kMarginDown{kScreenWidth + 160, 214, kScreenWidth + 196, 240};
constexpr Rect kMarginUp{kScreenWidth + 204, 214, kScreenWidth + 240, 240};
constexpr int kMostMargin = 10;  // percent
// What games read: the verdict, a row per pedal (its name, then the set's value and what games
// read in columns), and below them the notes and the thing to fix in words, where the other
// pages have the brake force in words.
constexpr Rect kGamesVerdict{kScreenWidth + 18, 58, kScreenWidth + kPanelWidth - 18, 74};
constexpr int kGamesTableTop = 78, kGamesRowHeight = 15;
constexpr int kGamesColumns[6] = {kScreenWidth + 18, kScreenWidth + 72, kScreenWidth + 126, kScreenWidth + 180,
                                  kScreenWidth + 234, kScreenWidth + kPanelWidth - 18};
constexpr Rect gamesCell(int row, int column) {
    return {kGamesColumns[column], kGamesTableTop + kGamesRowHeight * row, kGamesColumns[column + 1] - 4,
            kGamesTableTop + kGamesRowHeight * (row + 1)};
}
constexpr Rect kGamesTable{kGamesColumns[0], kGamesTableTop, kGamesColumns[5], kGamesTableTop + 4 * kGamesRowHeight};
constexpr Rect kGamesText{kScreenWidth + 18, 142, kScreenWidth + kPanelWidth - 18, 326};
// The sets: a row per game controller (its name and ids, then whether it declares the set's
// settings report), a note on the chosen one below them, and Use this set in the bottom row.
constexpr int kSetRows = 5;
constexpr Rect setRow(int i) { return historyRow(i); }
constexpr Rect kSetsNote{kScreenWidth + 18, kRowTop + kRowHeight * kSetRows + 6, kScreenWidth + kPanelWidth - 18, 326};
// On the screen without a set: below the panel's toggle, that the panel lists the controllers.
constexpr Rect kSetsHint{kPanelToggle.left, kPanelToggle.bottom + 6, kPanelToggle.right, 327};
// What the brake force does, in words, below every page but the Games page.
constexpr Rect kBrakeForceWords{kScreenWidth + 18, 290, kScreenWidth + kPanelWidth - 18, 322};
// The bottom row: Restore and Undo under the history, Export and Import of settings files under
// the profiles.
constexpr Rect kRestoreButton{kScreenWidth + 18, 330, kScreenWidth + 154, 362};
constexpr Rect kUndoButton{kScreenWidth + 166, 330, kScreenWidth + 302, 362};
constexpr Rect kExportButton = kRestoreButton;
constexpr Rect kImportButton = kUndoButton;
constexpr Rect kGuideNextButton = kRestoreButton;
constexpr Rect kGuideCancelButton = kUndoButton;
constexpr Rect kGamesFixButton = kRestoreButton;
constexpr Rect kGamesCheckButton = kUndoButton;
constexpr Rect kUseSetButton = kRestoreButton;
constexpr bool inside(const Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// --- The keyboard's focus --------------------------------------------------------------------

// The handles drawn, in the order the pointer tests them (a later hit wins) and Tab visits them:
// each pedal's end, then its beginning. The brake's end has none.
constexpr std::array<DeadZone, 5> kDrawnHandles{DeadZone::ClutchEnd, DeadZone::ClutchBeginning,
                                                DeadZone::BrakeBeginning, DeadZone::GasEnd, DeadZone::GasBeginning};

// Where Tab goes, in order: the five handles (kDrawnHandles' order), the slider, the buttons of
// the right-hand column top to bottom, the panel's tabs, and the open page's controls.
enum FocusStop : std::int32_t {
    kNoFocus = -1,
    kFocusHandle = 0,  // + the handle's place in kDrawnHandles
    kFocusSlider = 5,
    kFocusFactory,
    kFocusToggle,
    kFocusApply,
    kFocusTabs,
    kFocusHistory,
    kFocusRestore,
    kFocusUndo,
    kFocusProfiles,
    kFocusName,
    kFocusSave,
    kFocusProfileApply,
    kFocusRename,
    kFocusDelete,
    kFocusExport,
    kFocusImport,
    kFocusMarginDown,
    kFocusMarginUp,
    kFocusGuideNext,
    kFocusGuideCancel,
    kFocusGamesFix,
    kFocusGamesCheck,
    kFocusSets,
    kFocusUseSet,
    kFocusStops
};
// The focus shows as a line inside a button, and around the slider and the history.
constexpr Rect kSliderFocus{kSliderTrack.left - 3, kSliderTrack.top - 3, kSliderTrack.right + 3, kSliderTrack.bottom + 3};
constexpr Rect kHistoryFocus{kScreenWidth + 11, kRowTop - 3, kScreenWidth + kPanelWidth - 11, kRowTop + kRowHeight * kHistoryRows};
constexpr Rect kSetsFocus{kScreenWidth + 11, kRowTop - 3, kScreenWidth + kPanelWidth - 11, kRowTop + kRowHeight * kSetRows};
constexpr Rect kProfilesFocus{kScreenWidth + 11, kRowTop - 3, kScreenWidth + kPanelWidth - 11, kRowTop + kProfileRowHeight * kProfileRows + 2};
constexpr Rect inset(const Rect& r, int d) { return {r.left + d, r.top + d, r.right - d, r.bottom - d}; }

}  // namespace zentrove::layout
