#pragma once
// The panel's Calibrate page, the guided calibration: the pedals released for two seconds (their
// highest readings, noise included), then each pressed to the floor in turn, then a proposal of
// dead zones that just cover both ends with the user's margin (editor/GuidedCalibration). The
// proposal goes onto the screen as an edit: nothing is written until Apply. Cancel, a page change
// or a lost connection before the proposal puts back the screen's values.
#include <array>
#include <cstdint>
#include <functional>

#include "app/window/SetConnection.h"
#include "editor/Editor.h"
#include "editor/GuidedCalibration.h"
#include "platform/Clock.h"
#include "view/CalibrationView.h"

namespace zentrove {

class CalibratePage {
public:
    // `posePedals`: the demo set's pedals (DialogPlatform::posePedals), none without the demo;
    // `dragRange`: the screen's range of a dead zone's handle, as the view draws it now.
    CalibratePage(Clock& clock, SetConnection& set, Editor& editor, std::function<void(int pedal)> posePedals,
                  std::function<std::int32_t()> dragRange);

    // The page's part of a frame: its step, and its course in time where the page is `shown`.
    void show(GuideInputs& g, bool shown) const;
    // The page shown: its first words, the first time.
    void enter();
    // Start / Next / Done, Cancel, the margin's buttons.
    void next();
    void cancel();
    void margin(int delta);
    // The page closed or changed.
    void leave();
    // Before each frame: the step's course in time; whether a frame is due with time.
    void tick();
    bool timed() const { return guide_.step == kGuideRest; }

private:
    void frame(GuideInputs& g) const;
    void step(std::int32_t to);
    void propose();

    Clock& clock_;
    SetConnection& set_;
    Editor& editor_;
    std::function<void(int pedal)> posePedals_;
    std::function<std::int32_t()> dragRange_;
    GuideInputs guide_;
    std::uint32_t stepAt_ = 0;
    std::array<PedalReadings, kPedalCount> readings_{};
    CalibrationSettings before_;  // the screen's values when it started
};

}  // namespace zentrove
