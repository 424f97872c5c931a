#pragma once
// The screen's state and every change of it: the settings on the screen with their flags, which
// element is hovered, dragged and selected, and the hint. The window gives it what the pointer,
// the keys and the set did (an element and a value, as the view's hit tests find them under a
// pixel); the view only reads it. Nothing else writes the settings on the screen.
#include <cstdint>
#include <functional>
#include <optional>

#include "editor/CalibrationSettings.h"
#include "pedalset/DeadZones.h"

namespace zentrove {

// The hint box: which hint, where, and its course in time (0: not started, not hiding).
enum HintKind : std::int32_t { kNoHint = 0, kBrakeForceHint = 1, kBeginningHint = 2, kEndHint = 3 };
struct Hint {
    std::int32_t kind = kNoHint;
    std::int32_t x = 0, y = 0;
    std::uint32_t startTime = 0, hideTime = 0;
    bool operator==(const Hint&) const = default;
};
// A hint shows once it has been armed this long.
constexpr std::uint32_t kHintDelayMs = 500;

class Editor {
public:
    const CalibrationSettings& settings() const { return settings_; }
    Setting hovered() const { return hovered_; }
    Setting moving() const { return moving_; }
    Setting selected() const { return selected_; }
    const Hint& hint() const { return hint_; }
    bool dragging() const { return moving_ != Setting::None; }

    // --- The set ---
    // A connection attempt begins: what the set can hold is not known until its settings are
    // read, and a brake force the user set is the set's again.
    void connecting();
    // Its outcome: a connected set has nothing applied yet; either way nothing is edited.
    void connected(bool yes);
    // The set's values after a settings read, with what it can hold.
    void takeFromSet(const DeadZones& deadZones, std::function<std::int32_t(const DeadZones&, DeadZone)> setLimit);
    // The edits are gone: the screen shows what the set runs on.
    void forgetEdits();
    // An apply the set took and echoed.
    void markApplied();
    // The brake-force rule, with the set's latest report (CalibrationSettings::syncBrakeForce).
    void followSetBrakeForce(std::int32_t deviceValue, bool deviceValueChanged);

    // --- Values put on the screen as a whole ---
    // A profile or a settings file: an edit of every value.
    void putEdit(const PedalSettings& settings);
    // The guided calibration's proposal, or the values it found.
    void setDeadZones(const DeadZones& deadZones, bool changed);

    // --- The pointer and the keys ---
    // The element under the pointer (Setting::None: none).
    void hover(Setting element);
    // A press on `element` (Setting::None: on none); the values it may go back to.
    void grab(Setting element);
    // The pointer moved: the hint follows it (its box at `hintX`, `hintY`) and is armed over an
    // element, hidden soon after it left one.
    void pointerMoved(std::uint32_t now, int hintX, int hintY);
    // The dragged element's value at the pointer: none when the pointer left its zone, which
    // ends the drag and puts back the values of the press. Dead zones are kept within `range`'s
    // pair limit and what the set can hold.
    void dragTo(std::optional<std::int32_t> value, std::int32_t range);
    // The release: the drag ends, keeping its values.
    void release() { moving_ = Setting::None; }
    // Esc during a drag: it ends, with the values of the press.
    void cancelDrag();
    void select(Setting element) { selected_ = element; }
    // A key step on the selected element; whether the settings are changed afterwards.
    bool stepSelected(double size, bool vertical, std::int32_t range);
    // Before each frame: the hint shows, or goes once its time has come or a drag began.
    void advanceHint(std::uint32_t now);

private:
    CalibrationSettings settings_;
    Setting hovered_ = Setting::None;
    Setting moving_ = Setting::None;
    Setting selected_ = Setting::None;
    Hint hint_;
};

}  // namespace zentrove
