#pragma once
// CalibrationView: the screen. Owns every drawing resource (made once at the first paint,
// released at close), composes each frame into an off-screen raster from the editor (the
// settings on the screen, the pointer's and the hint's state, which it only reads) and one
// snapshot of what the window and the set show (FrameInputs), and finds what lies under a pixel.
// It changes nothing but its resources and the frame it presents; it takes no lock.
//
//   CalibrationView.cpp  resources (setupPaint / releasePaint), frame composition, overlays
//   Widgets.cpp          buttons and their looks, brake-force slider, hint box
//   ResponseGraph.cpp    the response graph of one axis
//   Pointer.cpp          hit tests: the element, button and value under a pixel, the cursor
//   Layout.h             the geometry of what is drawn and hit-tested
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "editor/CalibrationSettings.h"
#include "editor/Editor.h"
#include "pedalset/DeviceInfo.h"
#include "pedalset/FeatureReport.h"
#include "platform/Canvas.h"
#include "platform/DebugSink.h"
#include "platform/Font.h"
#include "view/TextFit.h"
#include "platform/Raster.h"
#include "platform/Window.h"
#include "view/Layout.h"
#include "view/TextField.h"

namespace zentrove {

class Clock;

// One backup in the panel's history, as its row shows it.
struct HistoryRow {
    std::string time;    // "2026-12-16 01:23:45 UTC"
    std::string kind;    // "user" or "factory"; empty when damaged
    std::string force;   // "force 60"
    std::string values;  // its dead zones, or why it cannot be chosen
    bool choosable = false;
    bool operator==(const HistoryRow&) const = default;
};

// One profile in the panel, as its row shows it.
struct ProfileRow {
    std::string name;
    std::string force;   // "force 60"; "cannot be read" when it cannot
    std::string values;  // its dead zones (and the set it was kept of, when another), or why it cannot be read
    bool readable = false;
    bool operator==(const ProfileRow&) const = default;
};

// The guided calibration's steps: at rest, then each pedal pressed in turn, then the proposal.
enum GuideStep : std::int32_t { kGuideOff = 0, kGuideRest, kGuidePressClutch, kGuidePressBrake, kGuidePressGas, kGuideProposal };

// The guided calibration's page, as the dialog keeps it.
struct GuideInputs {
    std::int32_t step = kGuideOff;
    std::string text;            // what to do now, or the proposal
    std::int32_t progress = -1;  // the time at rest, 0..100; -1: no such bar
    std::int32_t reading = -1;   // the pressed pedal's reading, 0..65535; -1: no such bar
    std::int32_t high = -1;      // its highest reading of the step
    std::int32_t margin = 3;     // percent
    bool canNext = false, canCancel = false;
    // A proposal is made again for a new margin only while the set it was measured on is there.
    bool canChangeMargin = true;
    bool operator==(const GuideInputs&) const = default;
};

// What games read, as the dialog keeps it.
struct GamesInputs {
    std::string verdict;  // one line
    std::string finding;  // the first thing to fix in words, and what fixes it
    // By pedal, in whole percent of the travel, -1 where not known: the event node's value, the
    // same with the kernel's flat, the js node's (Linux); with `throughApi`, the game-controller
    // API's value only (Windows); none when `byPedal` is false.
    bool byPedal = false, throughApi = false;
    std::array<std::array<std::int32_t, 3>, 3> pedals{};
    std::string values;  // what games read where it is not known by pedal (DirectInput's axes)
    std::string note;    // why something could not be read; what the fix did
    bool offersFix = false;  // the per-plug fix (Linux)
    bool canFix = false, canCheck = false;
    bool operator==(const GamesInputs&) const = default;
};

// One game controller attached, as its row on the Sets page shows it.
struct SetRow {
    std::string name;  // as it names itself
    std::string ids;   // "1209:0001"
    std::string mark;  // the supported set, or whether it declares the set's settings report
    bool choosable = false;  // it declares that report and is not the supported set already
    bool operator==(const SetRow&) const = default;
};

// The Sets page: the game controllers attached, shown without a set.
struct SetsInputs {
    // In the system's order; null until listed. Replaced, never changed, as the history.
    std::shared_ptr<const std::vector<SetRow>> rows;
    std::int32_t selected = -1;
    std::int32_t top = 0;  // the first row shown
    std::string note;      // on the chosen one, or on what Use this set did
    bool canUse = false;
    bool operator==(const SetsInputs&) const = default;
};

// The panel beside the screen, as the dialog keeps it.
struct PanelInputs {
    bool open = false;
    std::int32_t page = layout::kHistoryPage;
    // Newest first; null until the set's backups were listed. Replaced, never changed, so that
    // frames compare it by identity.
    std::shared_ptr<const std::vector<HistoryRow>> history;
    std::int32_t selected = -1;                  // a row
    std::int32_t hovered = layout::kNoControl;   // a layout::PanelControl
    std::int32_t pressed = layout::kNoControl;
    bool canRestore = false, canUndo = false;
    // The profiles by name; null until listed. Replaced, never changed, as the history.
    std::shared_ptr<const std::vector<ProfileRow>> profiles;
    std::int32_t profileSelected = -1;
    std::int32_t profileTop = 0;  // the first row shown
    TextField name;
    std::string note;  // what the last profile action did, or why the name will not do
    bool canSave = false, canApplyProfile = false, canRename = false, canDelete = false;
    bool canExport = false, canImport = false;  // a settings file through the system's dialog
    GuideInputs guide;
    GamesInputs games;
    SetsInputs sets;
    bool operator==(const PanelInputs&) const = default;
};

// What a frame shows of the dialog and of the set, as one snapshot: copies, the live values
// taken under the session's lock.
struct FrameInputs {
    bool connected = false;
    std::uint32_t applyTime = 0;
    layout::ButtonStates buttonStates;
    std::array<std::int32_t, 3> axisPositions{};
    std::int32_t connectTime = 0;
    std::int32_t pressedButton = -1;
    // The set: its product identity (0 when none was found) and what its responses told, as
    // values (the frame writes them as text only when it draws).
    std::uint32_t productId = 0;
    bool onFactoryCalibration = false;
    SetFacts facts;
    PanelInputs panel;
    std::int32_t focus = layout::kNoFocus;  // a layout::FocusStop shown, other than a handle's
    bool operator==(const FrameInputs&) const = default;
};

// How each button is drawn (a ButtonState value), and what a release over it acts on; -1: the
// factory button is not drawn.
struct ButtonLooks {
    std::int32_t factory = -1;
    std::int32_t apply = 0;
};

class CalibrationView {
public:
    // `editor`: what the screen shows of the settings and the pointer. `supportedIdentity`: the
    // product identity of the supported set.
    CalibrationView(const Editor& editor, FontSource& fonts, Clock& clock,
                    std::uint32_t supportedIdentity = SUPPORTED_VIDPID);
    CalibrationView(const CalibrationView&) = delete;
    CalibrationView& operator=(const CalibrationView&) = delete;

    // The user chose a set of other ids: it is the supported one from now on.
    void setSupportedIdentity(std::uint32_t identity) { supportedIdentity_ = identity; }

    void setupPaint(Window& window);
    // The frame's new size (the panel opened or closed); the next frame is made whole.
    void resizeFrame(int width, int height);
    // Composes and presents a frame. A frame that would come out as the one before is neither
    // composed nor presented (false), unless `whole` (an exposure) asks for it.
    bool renderFrame(const FrameInputs& in, bool whole = false);
    // The buttons' looks for `in`: what the frame draws, and what a release acts on.
    ButtonLooks buttonLooks(const FrameInputs& in) const;
    // Whether the last frame asked for goes on changing by itself: a fade, the selected handle's
    // pulse, a hint on its way. If not, frames of the same inputs stay the same.
    bool changesWithTime() const { return changesWithTime_; }
    // Every text the frames draw from now on, recorded into `into` (null: none), for tests.
    void recordTexts(std::vector<DrawnText>* into) { recordedTexts_ = into; }
    void releasePaint();
    bool isSetUp() const { return window != nullptr; }

    // Frame quantities, exposed for tests.
    static double fade(double p);  // cos(p * P + P) * 0.5 + 0.5
    static constexpr double P = 3.14159265359;

    // Widgets (Widgets.cpp) and the response graph (ResponseGraph.cpp); they draw into the back
    // buffer with the canvas of the frame.
    void drawButton(Canvas& dc, const char* caption, int top, int look);
    void drawButton(Canvas& dc, const char* caption, const Rect& box, int look);
    // The panel's toggle, and the panel when open (Panel.cpp): a page's rows, each a line of
    // text and a smaller line of values.
    void drawPanel(Canvas& dc, const FrameInputs& in);
    void drawHistory(Canvas& dc, const PanelInputs& p);
    void drawProfiles(Canvas& dc, const PanelInputs& p, bool nameFocused);
    void drawGuide(Canvas& dc, const PanelInputs& p);
    void drawGames(Canvas& dc, const FrameInputs& in);
    // The Sets page, and on the screen without a set the hint that the panel lists the
    // controllers.
    void drawSets(Canvas& dc, const PanelInputs& p);
    void drawSetsHint(Canvas& dc);
    static std::int32_t setsControlAt(int x, int y, const PanelInputs& p);
    void drawRow(Canvas& dc, const Rect& box, const std::string& first, const std::string& second, bool choosable,
                 bool selected, bool hovered);
    void rowBackground(Canvas& dc, const Rect& box, bool choosable, bool selected, bool hovered);
    // The keyboard's focus on the slider, a button or the history (a handle's is its pulse).
    void drawFocus(Canvas& dc, const FrameInputs& in);
    // The panel control under (x, y), enabled or not (a layout::PanelControl).
    static std::int32_t panelControlAt(int x, int y, const FrameInputs& in);
    // Whether a panel control acts (and is drawn so) with these inputs.
    static bool panelControlEnabled(const PanelInputs& p, std::int32_t control);
    void drawBrakeForceSlider(Canvas& dc, int b);
    void drawHint(Canvas& dc, const char* text, int x, int y);
    void drawResponseGraph(Canvas& dc, const FrameInputs& in, int axis, std::int32_t end, std::int32_t begin,
                           float gain);
    // A graph's rows in pixels from its values: the end dead zone's depth qe, the beginning's
    // height pb, the raw bar's height ql and the output bar's qo (with the output itself).
    struct GraphRows {
        int qe, pb, ql, qo;
        std::int32_t out;
    };
    GraphRows graphRows(const FrameInputs& in, std::int32_t live, std::int32_t end, std::int32_t begin,
                        float gain) const;
    // What a graph is drawn from besides its pedal's position: end dead zone (-1: none),
    // beginning dead zone, gain.
    struct GraphInputs {
        std::int32_t end, begin;
        float gain;
    };
    static GraphInputs graphInputs(int axis, const DeadZones& deadZones, std::int32_t brakeForce);
    // Hit tests (Pointer.cpp). The pointer at (x, y), `pressed` the left button: the button
    // states that follow from `in.buttonStates`, the element under it (none: as it was, without
    // a set) and the cursor it shows.
    struct Hover {
        layout::ButtonStates buttonStates;
        std::optional<Setting> element;
        CursorShape cursor = CursorShape::Arrow;
    };
    Hover hoverAt(bool pressed, int x, int y, const FrameInputs& in) const;
    // The button under (x, y) that is not disabled in `in.buttonStates` (a layout::PressCode).
    static std::int32_t buttonAt(int x, int y, const FrameInputs& in);
    // The element a press at (x, y) grabs; Setting::None: none.
    Setting grabbedAt(int x, int y, const FrameInputs& in) const;
    // The value `element` takes with the pointer at (x, y): the brake force 0..100, a dead zone
    // from its handle's row (not yet within its limits); none when the pointer left its zone.
    std::optional<std::int32_t> dragValue(Setting element, int x, int y, const FrameInputs& in) const;
    // Drag range R: 65536 with the supported device, 1024 without one.
    std::int32_t dragRange(const FrameInputs& in) const;

    // Full scale M of the values and the divisor k of their pixel offsets: 65535 and 64 with the
    // supported device, 1023 and 1 without one.
    std::int32_t fullScale(const FrameInputs& in) const;
    std::int32_t pixelDivisor(const FrameInputs& in) const;

    // --- Resources: the rasters a frame is composed from, and the fonts, pens and brushes ---
    Raster backBitmap;
    Raster bannerBitmap;
    Raster logoBitmap;
    std::shared_ptr<const Font> smallFont, textFont, bigFont;
    std::shared_ptr<const Font> hintFont;  // Arial 9 point, made once rather than every frame
    Pen backgroundPen, panelPen[3], deadZonePen, finalValuePen, rawValuePen, trackPen, dragPen;
    Brush backgroundBrush, panelBrush[3], deadZoneBrush, finalValueBrush, rawValueBrush, trackBrush;
    Rect clientRect;
    Rect bannerRect;
    Rect logoRect;
    Window* window = nullptr;

private:
    const CalibrationSettings& settings() const { return editor_.settings(); }

    // Everything a frame is made of, time included as the fades and the pulse it shows: equal
    // keys make equal frames.
    struct FrameKey {
        FrameInputs in;
        double connectionFade, applyFade;
        int pulse;
        DeadZones deadZones;
        std::int32_t brakeForce;
        bool settingsChanged, settingsApplied;
        Setting hovered, moving, selected;
        Hint hint;
        bool operator==(const FrameKey&) const = default;
    };
    static int pulseLevel(std::uint32_t now);  // the selected handle's pen, once every 1.5 s
    std::optional<FrameKey> lastFrame_;
    bool changesWithTime_ = true;
    // Where a frame of `key` can differ from one of `last`: around the bars and percentages of
    // the pedals that moved, and the pulsing handle; none when anything else changed.
    std::optional<std::vector<Rect>> changedArea(const FrameKey& last, const FrameKey& key) const;

    void drawOverlay(Canvas& dc, const char* message, double f, bool unplug);
    void drawButtons(Canvas& dc, const FrameInputs& in);
    void drawHintIfShown(Canvas& dc);
    bool supported(const FrameInputs& in) const { return in.productId == supportedIdentity_; }

    const Editor& editor_;
    FontSource& fonts_;
    TextFitter fit_{fonts_};
    std::vector<DrawnText>* recordedTexts_ = nullptr;
    Clock& clock_;
    std::uint32_t supportedIdentity_;
};

}  // namespace zentrove
