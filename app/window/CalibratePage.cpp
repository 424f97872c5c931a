/*
 * Walks the user through measuring the pedals as a small state machine kept in guide_. The steps
 * run from off to rest, clutch, brake, gas and proposal, then back to off. tick() ends the rest
 * step by time, next() advances the others, and step() is the one place that changes the step.
 * Readings gather in readings_ on the way; propose() turns them into dead zones and hands them to
 * the editor. before_, taken at the start, is what proposals are worked out from and what cancel()
 * puts back.
 */
#include "app/window/CalibratePage.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app/files/SettingsFile.h"
#include "pedalset/DeadZoneRule.h"
#include "platform/Messages.h"
#include "view/Layout.h"

namespace zentrove {
namespace {

// Shared by the progress in frame() and the wait in tick(), so the bar is full just when the step
// ends.
constexpr std::uint32_t kRestMs = 2000;

// Needs the press steps to be consecutive and in pedal order; the result indexes readings_ and the
// live values. Other steps give -1.
int pressedPedal(std::int32_t step) {
    return step >= kGuidePressClutch && step <= kGuidePressGas ? step - kGuidePressClutch : -1;
}

std::string promptOf(std::int32_t step) {
    if (step == kGuideRest) return tr("Take your feet off all three pedals and\nleave them released.\n\nMeasuring where they rest...");
    switch (pressedPedal(step)) {
        case kClutch: return tr("Press the clutch to the floor and hold it\nthere, then press Next.\n\n(1 of 3; the bar shows its reading.)");
        case kBrake: return tr("Press the brake to the floor and hold it\nthere, then press Next.\n\n(2 of 3; the bar shows its reading.)");
        case kGas: return tr("Press the gas to the floor and hold it\nthere, then press Next.\n\n(3 of 3; the bar shows its reading.)");
        default: break;
    }
    // Reached for the proposal step too, where propose() replaces this text at once.
    return tr("Calibrate measures your pedals and proposes\ndead zones: release them, then press each\none "
              "to the floor in turn. Nothing is written\nto the set until you press Apply.");
}

}  // namespace

CalibratePage::CalibratePage(Clock& clock, SetConnection& set, Editor& editor, std::function<void(int pedal)> posePedals,
                             std::function<std::int32_t()> dragRange)
    : clock_(clock), set_(set), editor_(editor), posePedals_(std::move(posePedals)), dragRange_(std::move(dragRange)) {}

void CalibratePage::show(GuideInputs& g, bool shown) const {
    g = guide_;
    if (shown) frame(g);
}

void CalibratePage::frame(GuideInputs& g) const {
    // A calibration can start only with a set that is found, connected and without an apply on
    // record.
    const bool editing = set_.connected() && set_.appliedAt() == 0 && set_.session().found();
    g.canNext = g.step == kGuideOff ? editing : g.step != kGuideRest;
    g.canCancel = g.step != kGuideOff;
    // Changing the margin of a proposal computes it anew against the set, so the set must still be
    // editable then.
    g.canChangeMargin = g.step != kGuideProposal || editing;
    // Capped before it is multiplied, so it stays within 0..100: 500 ms gives 25, 3000 ms gives
    // 100.
    if (g.step == kGuideRest) g.progress = static_cast<std::int32_t>(std::min<std::uint32_t>(clock_.now() - stepAt_, kRestMs) * 100 / kRestMs);
    if (const int p = pressedPedal(g.step); p >= 0) {
        const LiveValues live = set_.session().live();
        g.reading = live.axisPositions[static_cast<std::size_t>(p)];
        g.high = live.axisHighs[static_cast<std::size_t>(p)];
    }
}

void CalibratePage::enter() {
    // The text is empty only before the first step(), so a message left by an earlier calibration
    // is still there on return.
    if (guide_.text.empty()) step(kGuideOff);
}

// Clearing the highs makes each step measure only itself, so a caller must copy those it needs
// first. The demo's pedals get -1 for rest, 0 to 2 for the pedal to press, and -2 otherwise.
void CalibratePage::step(std::int32_t to) {
    guide_.step = to;
    guide_.text = promptOf(to);
    stepAt_ = clock_.now();
    set_.session().resetHighs();
    if (posePedals_) posePedals_(to == kGuideRest ? -1 : pressedPedal(to) >= 0 ? pressedPedal(to) : -2);
}

void CalibratePage::next() {
    GuideInputs g = guide_;
    // The same rule that enables the button is checked again on a copy, so a press that comes too
    // late does nothing.
    frame(g);
    if (!g.canNext) return;
    switch (g.step) {
        case kGuideOff:
            before_ = editor_.settings();
            readings_ = {};
            step(kGuideRest);
            return;
        case kGuideProposal:
            // The proposal stays on the screen, for Apply.
            step(kGuideOff);
            // Set after step(), which writes the opening text.
            guide_.text = tr("The proposal is on the screen: Apply writes it\nto the set.");
            return;
        default: break;
    }
    const int p = pressedPedal(g.step);
    if (p < 0) return;
    // The highest reading of the step counts, so a foot that eased off before Next does no harm.
    readings_[static_cast<std::size_t>(p)].pressed = set_.session().live().axisHighs[static_cast<std::size_t>(p)];
    if (g.step != kGuidePressGas) {
        step(g.step + 1);
        return;
    }
    step(kGuideProposal);
    propose();
}

void CalibratePage::propose() {
    const std::int32_t range = dragRange_();
    // Starting from before_ and not from the screen keeps repeated margin changes from adding up.
    CalibrationSettings limits = before_;
    limits.setLimit = editor_.settings().setLimit;
    const CalibrationProposal proposal =
        proposeDeadZones(readings_, before_.values.deadZones, guide_.margin, [&](const DeadZones& d, DeadZone z) {
            // The limit is worked out for the zones passed in, not for those on the screen.
            limits.values.deadZones = d;
            return limits.maxDeadZone(z, range);
        });
    // As the set will report them after Apply: where its steps are coarser than the screen's
    // units, the nearest it holds.
    const DeadZones held = heldAs(set_.session().block(), proposal.deadZones, set_.session().limits());
    std::string text;
    for (int p = 0; p < kPedalCount; ++p) {
        const PedalReadings& r = readings_[static_cast<std::size_t>(p)];
        std::string outcome;
        switch (proposal.outcome[static_cast<std::size_t>(p)]) {
            case PedalProposal::Calibrated: {
                const Pedal pedal = static_cast<Pedal>(p);
                const DeadZone beginning = deadZoneAt(pedal, TravelEnd::Beginning), end = deadZoneAt(pedal, TravelEnd::End);
                // A pedal without a stored end, as the brake, gets one percentage.
                outcome = isStored(end) ? tr("beginning %1 %, end %2 %", percentText(held[beginning]), percentText(held[end]))
                                        : tr("beginning %1 %", percentText(held[beginning]));
                break;
            }
            case PedalProposal::NotMeasured: outcome = tr("no reading came; left as it was"); break;
            case PedalProposal::RestAboveFull:
                outcome = tr("rests at %1 %, above its\n  full press at %2 %; left as it was", percentText(r.rest), percentText(r.pressed));
                break;
            case PedalProposal::DidNotMove:
                outcome = tr("did not move (%1 to %2 %);\n  left as it was", percentText(r.rest), percentText(r.pressed));
                break;
            case PedalProposal::NoRoom: outcome = tr("the set cannot hold dead zones that\n  large; left as it was"); break;
        }
        // TRANSLATORS: %1 is a pedal's name (Clutch, Brake, Gas), %2 what calibrating it proposes.
        text += tr("%1: %2", tr(kPedalTitles[p]), outcome) + "\n";
    }
    text += tr("The handles show it. Done keeps it for Apply;\nCancel puts back what was there.");
    guide_.text = text;
    // Edits pending before the start still count as changes, even if the proposal equals the old
    // zones.
    editor_.setDeadZones(held, before_.settingsChanged || held != before_.values.deadZones);
}

void CalibratePage::cancel() {
    // With no calibration under way, before_ is stale and would overwrite later edits.
    if (guide_.step == kGuideOff) return;
    editor_.setDeadZones(before_.values.deadZones, before_.settingsChanged);
    step(kGuideOff);
}

void CalibratePage::leave() {
    // A proposal stays on the screen as an edit; a calibration under way ends without one.
    if (guide_.step == kGuideProposal) step(kGuideOff);
    else cancel();
}

void CalibratePage::margin(int delta) {
    GuideInputs shown = guide_;
    frame(shown);
    if (!shown.canChangeMargin) return;
    const std::int32_t margin = std::clamp(guide_.margin + delta, 0, layout::kMostMargin);
    if (margin == guide_.margin) return;
    guide_.margin = margin;
    // The readings are kept, so a new margin needs no new measuring.
    if (guide_.step == kGuideProposal) propose();
}

void CalibratePage::tick() {
    const std::int32_t at = guide_.step;
    // A finished proposal outlives a lost connection, as its readings are complete.
    if (at == kGuideOff || at == kGuideProposal) return;
    // The set went, or was written: what was measured is of no use.
    if (!set_.connected() || set_.appliedAt() != 0) {
        // cancel() first: its step() would overwrite the message.
        cancel();
        guide_.text = tr("The calibration is cancelled: the pedal set went\naway or was written to.");
        return;
    }
    if (at == kGuideRest && clock_.now() - stepAt_ >= kRestMs) {
        const LiveValues live = set_.session().live();
        // Copied before step() clears the highs for the clutch.
        for (std::size_t i = 0; i < readings_.size(); ++i) readings_[i].rest = live.axisHighs[i];
        step(kGuidePressClutch);
    }
}

}  // namespace zentrove
