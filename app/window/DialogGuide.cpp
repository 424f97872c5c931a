// The panel's guided calibration: the pedals released for two seconds (their highest readings,
// noise included), then each pressed to the floor in turn, then a proposal of dead zones that
// just cover both ends with the user's margin (editor/GuidedCalibration). The proposal goes onto
// the screen as an edit: nothing is written until Apply. Cancel, a page change or a lost
// connection before the proposal puts back the screen's values.
#include <algorithm>
#include <cstdio>

#include "app/window/MainWindow.h"
#include "app/files/SettingsFile.h"
#include "pedalset/DeadZoneRule.h"
#include "view/Layout.h"

namespace zentrove {
namespace {

constexpr std::uint32_t kRestMs = 2000;

int pressedPedal(std::int32_t step) {
    return step >= kGuidePressClutch && step <= kGuidePressGas ? step - kGuidePressClutch : -1;
}

std::string promptOf(std::int32_t step) {
    if (step == kGuideRest) return "Take your feet off all three pedals and\nleave them released.\n\nMeasuring where they rest...";
    if (const int p = pressedPedal(step); p >= 0)
        return std::string("Press the ") + kPedalNames[p] + " to the floor and hold it\nthere, then press Next.\n\n(" +
               std::to_string(p + 1) + " of 3; the bar shows its reading.)";
    return "Calibrate measures your pedals and proposes\ndead zones: release them, then press each\none "
           "to the floor in turn. Nothing is written\nto the set until you press Apply.";
}

}  // namespace

void MainWindow::guideFrame(GuideInputs& g) const {
    const bool editing = connected_ && applyTime_ == 0 && session_.found();
    g.canNext = g.step == kGuideOff ? editing : g.step != kGuideRest;
    g.canCancel = g.step != kGuideOff;
    g.canChangeMargin = g.step != kGuideProposal || editing;
    if (g.step == kGuideRest) g.progress = static_cast<std::int32_t>(std::min<std::uint32_t>(p_.clock.now() - guideStepAt_, kRestMs) * 100 / kRestMs);
    if (const int p = pressedPedal(g.step); p >= 0) {
        const LiveValues live = session_.live();
        g.reading = live.axisPositions[static_cast<std::size_t>(p)];
        g.high = live.axisHighs[static_cast<std::size_t>(p)];
    }
}

void MainWindow::guideStep(std::int32_t step) {
    GuideInputs& g = panel_.guide;
    g.step = step;
    g.text = promptOf(step);
    guideStepAt_ = p_.clock.now();
    session_.resetHighs();
    if (p_.posePedals) p_.posePedals(step == kGuideRest ? -1 : pressedPedal(step) >= 0 ? pressedPedal(step) : -2);
}

void MainWindow::guideNext() {
    GuideInputs g = panel_.guide;
    guideFrame(g);
    if (!g.canNext) return;
    switch (g.step) {
        case kGuideOff:
            guideBefore_ = editor_.settings();
            guideReadings_ = {};
            guideStep(kGuideRest);
            return;
        case kGuideProposal:
            // The proposal stays on the screen, for Apply.
            guideStep(kGuideOff);
            panel_.guide.text = "The proposal is on the screen: Apply writes it\nto the set.";
            return;
        default: break;
    }
    const int p = pressedPedal(g.step);
    if (p < 0) return;
    guideReadings_[static_cast<std::size_t>(p)].pressed = session_.live().axisHighs[static_cast<std::size_t>(p)];
    if (g.step != kGuidePressGas) {
        guideStep(g.step + 1);
        return;
    }
    guideStep(kGuideProposal);
    guidePropose();
}

void MainWindow::guidePropose() {
    const std::int32_t range = view_.dragRange(frameInputs());
    CalibrationSettings limits = guideBefore_;
    limits.setLimit = editor_.settings().setLimit;
    const CalibrationProposal proposal =
        proposeDeadZones(guideReadings_, guideBefore_.values.deadZones, panel_.guide.margin, [&](const DeadZones& d, DeadZone z) {
            limits.values.deadZones = d;
            return limits.maxDeadZone(z, range);
        });
    // As the set will report them after Apply: where its steps are coarser than the screen's
    // units, the nearest it holds.
    const DeadZones held = heldAs(session_.block(), proposal.deadZones, session_.limits());
    std::string text;
    for (int p = 0; p < kPedalCount; ++p) {
        const PedalReadings& r = guideReadings_[static_cast<std::size_t>(p)];
        text += std::string(kPedalTitles[p]) + ": ";
        switch (proposal.outcome[static_cast<std::size_t>(p)]) {
            case PedalProposal::Calibrated:
                for (const DeadZone z : kStoredDeadZones)
                    if (pedalOf(z) == p)
                        text += std::string(endOf(z) == TravelEnd::End ? ", " : "") + endName(endOf(z)) + " " +
                                percentText(held[z]) + " %";
                break;
            case PedalProposal::NotMeasured: text += "no reading came; left as it was"; break;
            case PedalProposal::RestAboveFull:
                text += "rests at " + percentText(r.rest) + " %, above its\n  full press at " + percentText(r.pressed) +
                        " %; left as it was";
                break;
            case PedalProposal::DidNotMove:
                text += "did not move (" + percentText(r.rest) + " to " + percentText(r.pressed) + " %);\n  left as it was";
                break;
            case PedalProposal::NoRoom: text += "the set cannot hold dead zones that\n  large; left as it was"; break;
        }
        text += "\n";
    }
    text += "The handles show it. Done keeps it for Apply;\nCancel puts back what was there.";
    panel_.guide.text = text;
    editor_.setDeadZones(held, guideBefore_.settingsChanged || held != guideBefore_.values.deadZones);
}

void MainWindow::guideCancel() {
    if (panel_.guide.step == kGuideOff) return;
    editor_.setDeadZones(guideBefore_.values.deadZones, guideBefore_.settingsChanged);
    guideStep(kGuideOff);
}

void MainWindow::guideLeave() {
    // A proposal stays on the screen as an edit; a calibration under way ends without one.
    if (panel_.guide.step == kGuideProposal) guideStep(kGuideOff);
    else guideCancel();
}

void MainWindow::guideMargin(int delta) {
    GuideInputs& g = panel_.guide;
    GuideInputs shown = g;
    guideFrame(shown);
    if (!shown.canChangeMargin) return;
    const std::int32_t margin = std::clamp(g.margin + delta, 0, layout::kMostMargin);
    if (margin == g.margin) return;
    g.margin = margin;
    if (g.step == kGuideProposal) guidePropose();
}

void MainWindow::guideTick() {
    const std::int32_t step = panel_.guide.step;
    if (step == kGuideOff || step == kGuideProposal) return;
    // The set went, or was written: what was measured is of no use.
    if (!connected_ || applyTime_ != 0) {
        guideCancel();
        panel_.guide.text = "The calibration is cancelled: the pedal set went\naway or was written to.";
        return;
    }
    if (step == kGuideRest && p_.clock.now() - guideStepAt_ >= kRestMs) {
        const LiveValues live = session_.live();
        for (std::size_t i = 0; i < guideReadings_.size(); ++i) guideReadings_[i].rest = live.axisHighs[i];
        guideStep(kGuidePressClutch);
    }
}

bool MainWindow::guideTimed() const { return panel_.guide.step == kGuideRest; }

}  // namespace zentrove
