#include "app/window/MainWindow.h"

#include <cstdio>
#include <utility>

#include "app/window/FrameLatency.h"
#include "pedalset/DeadZoneRule.h"
#include "platform/Bitmap.h"
#include "platform/SetLock.h"
#include "res/Resources.h"
#include "view/Layout.h"

namespace zentrove {
namespace {

// How the debug trace numbers an element: per pedal its end, then its beginning (0..5, the brake's
// end 2), the brake force 6, none -1.
int traceNumber(Setting s) {
    if (s == Setting::None) return -1;
    if (s == Setting::BrakeForce) return 6;
    const DeadZone z = *deadZoneOf(s);
    return 2 * pedalOf(z) + (endOf(z) == TravelEnd::End ? 0 : 1);
}

}  // namespace

MainWindow::MainWindow(DialogPlatform platform)
    : p_(platform),
      session_({p_.hid, p_.clock, p_.supportedIdentity, p_.traffic, &p_.debug,
                [this](bool changed) {
                    if (p_.latency != nullptr) p_.latency->reportDecoded();
                    if (changed && p_.clock.now() - lastFrameAt_.load() >= kReportFrameGapMs &&
                        !wakePosted_.exchange(true))
                        p_.window.postWake();
                }}),
      view_(editor_, platform.fonts, platform.clock, platform.supportedIdentity) {
    if (auto icon = decodeBmp(res::iconBmp, res::iconBmpSize)) icon_ = std::move(*icon);
}

// The connection is stopped and the device closed by closeAsked; a dialog destroyed without it
// (a test, an early exit) still has its session stop the reader, so no thread outlives it.
MainWindow::~MainWindow() = default;

bool MainWindow::start() {
    pointerX_ = pointerY_ = 0;
    p_.window.setIcon(icon_);
    p_.window.setTitle(kTitle);
    connected_ = false;
    p_.window.setTimer(kFrameTimer, kFrameMs);
    p_.window.setTimer(kConnectTimer, kConnectMs);
    return true;
}

FrameInputs MainWindow::frameInputs() const {
    FrameInputs in;
    in.connected = connected_;
    in.applyTime = applyTime_;
    in.buttonStates = buttonStates_;
    in.connectTime = connectTime_;
    in.pressedButton = pressedButton_;
    if (session_.found()) {
        in.productId = p_.supportedIdentity;
        in.onFactoryCalibration = session_.settings().onFactoryCalibration;
        in.facts = session_.facts();
    }
    in.panel = panel_;
    in.panel.canRestore = connected_ && panel_.selected >= 0;
    in.panel.canUndo = connected_ && beforeLastWrite_ && beforeLastWrite_->serial == connectedSet_;
    if (panel_.open && panel_.page == layout::kProfilesPage) profileButtons(in.panel);
    if (panel_.open && panel_.page == layout::kCalibratePage) guideFrame(in.panel.guide);
    // A handle's focus is its pulse; the others are drawn while they can be pressed.
    if (focus_ >= layout::kFocusSlider && focusable(focus_, in)) in.focus = focus_;
    return in;
}

bool MainWindow::drawFrame(bool whole) {
    guideTick();
    gamesTick();
    FrameInputs in = frameInputs();
    std::vector<FrameLatency::Clock::time_point> decoded;
    if (p_.latency != nullptr) decoded = p_.latency->takeDecoded();
    const LiveValues live = session_.live();
    in.axisPositions = live.axisPositions;
    // Typed text is asked of the window while the name field has the focus.
    if (const bool text = in.focus == layout::kFocusName; text != textInputOn_) {
        textInputOn_ = text;
        p_.window.setTextInput(text, layout::kNameField);
    }
    if (!view_.isSetUp()) return false;
    // The slider shows the device's brake force unless the user set one since it last changed.
    editor_.followSetBrakeForce(live.brakeForce, live.brakeForceChanged);
    editor_.advanceHint(p_.clock.now());
    const bool composed = view_.renderFrame(in, whole);
    if (p_.latency != nullptr) p_.latency->framePresented(decoded);
    if (composed) {
        lastFrameAt_ = p_.clock.now();
        // A changed report from now until the gap has passed posts no wake.
        if (framesAsleep_) p_.window.setTimer(kCatchUpTimer, kCatchUpMs);
    }
    return composed;
}

void MainWindow::wakeFrames() {
    if (!framesAsleep_) return;
    framesAsleep_ = false;
    p_.window.killTimer(kCatchUpTimer);
    p_.window.setTimer(kFrameTimer, kFrameMs);
}

void MainWindow::woken() {
    // A report changed what is shown: the frame now, not a timer period later. Cleared first,
    // so that a report decoded while this frame is made wakes again.
    wakePosted_ = false;
    drawFrame();
}

void MainWindow::paint() {
    wakeFrames();
    if (p_.window.isMinimised()) {
        const Rect c = p_.window.clientRect();
        p_.window.drawIcon(icon_, (c.right - kIconWidth + 1) / 2, (c.bottom - kIconHeight + 1) / 2);
        return;
    }
    if (!p_.paintSetUp) {
        view_.setupPaint(p_.window);
        if (panel_.open) view_.resizeFrame(layout::kScreenWidth + layout::kPanelWidth, layout::kScreenHeight);
        updateHover(false, 0, 0);
        p_.paintSetUp = true;
    }
    drawFrame(true);
}

void MainWindow::timerFired(int id) {
    if (id != kFrameTimer && id != kCatchUpTimer) wakeFrames();
    switch (id) {
        case kFrameTimer:
            drawFrame();
            if (view_.changesWithTime() || guideTimed() || gamesTimed()) break;
            // Nothing moves with time: sleep until an event; reports draw their own frames.
            framesAsleep_ = true;
            p_.window.killTimer(kFrameTimer);
            p_.window.setTimer(kCatchUpTimer, kCatchUpMs);
            break;
        case kCatchUpTimer:
            p_.window.killTimer(kCatchUpTimer);
            drawFrame();  // arms it again when it drew
            break;
        case kConnectTimer:
            p_.window.killTimer(kConnectTimer);
            connectDevice();
            break;
        case kSettingsTimer:
            p_.window.killTimer(kSettingsTimer);
            readDeviceSettings();
            break;
        default: break;
    }
}

// --- The pointer -------------------------------------------------------------------------------

void MainWindow::pointerMoved(std::uint32_t flags, int x, int y) {
    wakeFrames();
    mouseFlags_ = flags;
    pointerX_ = x;
    pointerY_ = y;
    if (editor_.hovered() != Setting::None) {
        char line[96];
        std::snprintf(line, sizeof line, "point up/down: %d, movingDZIndex: %d\n", traceNumber(editor_.hovered()),
                      traceNumber(editor_.moving()));
        p_.debug.output(line);
    }
    const Point hint = layout::hintOrigin(x, y);
    editor_.pointerMoved(p_.clock.now(), hint.x, hint.y);
    if (editor_.dragging()) {
        const FrameInputs in = frameInputs();
        editor_.dragTo(view_.dragValue(editor_.moving(), x, y, in), view_.dragRange(in));
    }
    updateHover((flags & kLeftButtonDown) != 0, x, y);
    // A press that leaves its button is not re-armed by coming back to it.
    const std::int32_t p = pressedButton_;
    if (CalibrationView::buttonAt(x, y, frameInputs()) != p && p >= 0) pressedButton_ = layout::kPressLeft;
    if (pressedButton_ == layout::kPressLeft && (flags & kLeftButtonDown) == 0) pressedButton_ = layout::kPressNone;
    if ((flags & kLeftButtonDown) == 0) panel_.pressed = layout::kNoControl;
    panelPointer(x, y);
}

void MainWindow::leftPressed(std::uint32_t flags, int x, int y) {
    wakeFrames();
    mouseFlags_ = flags;
    editor_.grab(view_.grabbedAt(x, y, frameInputs()));
    updateHover((flags & kLeftButtonDown) != 0, x, y);
    pressedButton_ = CalibrationView::buttonAt(x, y, frameInputs());
    panel_.pressed = CalibrationView::panelControlAt(x, y, frameInputs());
    focus_ = layout::kNoFocus;
}

void MainWindow::leftReleased(std::uint32_t flags, int x, int y) {
    wakeFrames();
    const bool dragging = editor_.dragging();
    editor_.release();
    using namespace layout;
    // The panel's controls act on a release over the control the press began on.
    if (const std::int32_t pressed = std::exchange(panel_.pressed, kNoControl);
        pressed != kNoControl && !dragging && CalibrationView::panelControlAt(x, y, frameInputs()) == pressed) {
        panelClick(pressed);
        panelPointer(x, y);
        return;
    }
    std::int32_t r = CalibrationView::buttonAt(x, y, frameInputs());
    if (r != pressedButton_ || !connected_) r = kPressNone;
    if (r != pressedButton_ || pressedButton_ == kPressNone) {
        pressedButton_ = kPressNone;
        return;
    }
    if (dragging) return;
    if (r == kPressFactory) perform(UserAction::ResetToFactory);
    else if (r == kPressApply) perform(UserAction::Apply);
    else return;
    mouseFlags_ = flags;
    updateHover((flags & kLeftButtonDown) != 0, x, y);
}

void MainWindow::updateHover(bool leftDown, int x, int y) {
    const CalibrationView::Hover h = view_.hoverAt(leftDown, x, y, frameInputs());
    buttonStates_ = h.buttonStates;
    if (h.element) editor_.hover(*h.element);
    // SDL keeps the last cursor set: the arrow comes back over empty space.
    if (view_.isSetUp()) p_.window.setCursor(h.cursor);
}

// --- Keys, device changes, close -----------------------------------------------------------------

bool MainWindow::actOnKey(int key) {
    wakeFrames();
    if (editName(key)) return false;
    if (const auto action = actionForKey(key)) perform(*action);
    return false;
}

bool MainWindow::enabled(UserAction action, const FrameInputs& in) const {
    // Each acts as the frame draws its button or control.
    switch (action) {
        case UserAction::Apply: return view_.buttonLooks(in).apply >= layout::kNormal;
        case UserAction::ResetToFactory: return view_.buttonLooks(in).factory >= layout::kNormal;
        case UserAction::TogglePlug: return static_cast<bool>(p_.togglePlug);
        case UserAction::EditName: return true;
        default: break;
    }
    for (const ActionBinding& b : kActions)
        if (b.action == action && b.control != layout::kNoControl) return CalibrationView::panelControlEnabled(in.panel, b.control);
    return true;
}

void MainWindow::perform(UserAction action) {
    using namespace layout;
    if (!enabled(action, frameInputs())) return;
    switch (action) {
        case UserAction::Apply: writeCalibration(); return;
        case UserAction::ResetToFactory: resetToFactory(); return;
        case UserAction::TogglePlug: p_.togglePlug(); return;
        case UserAction::TogglePanel: togglePanel(); return;
        case UserAction::Undo: undoLastWrite(); return;
        case UserAction::FocusNext: moveFocus(1); return;
        case UserAction::FocusPrevious: moveFocus(-1); return;
        case UserAction::Press: pressFocused(); return;
        case UserAction::Cancel: cancel(); return;
        case UserAction::ShowHistory: showPage(kHistoryPage); return;
        case UserAction::ShowProfiles: showPage(kProfilesPage); return;
        case UserAction::ShowCalibrate: showPage(kCalibratePage); return;
        case UserAction::ShowGames: showPage(kGamesPage); return;
        case UserAction::NextPage: showPage((panel_.page + 1) % kPanelPages); return;
        case UserAction::Restore: restoreChosen(); return;
        case UserAction::EditName: focus_ = kFocusName; return;
        case UserAction::SaveProfile: saveProfile(); return;
        case UserAction::ApplyProfile: applyProfile(); return;
        case UserAction::RenameProfile: renameProfile(); return;
        case UserAction::DeleteProfile: deleteProfile(); return;
        case UserAction::ExportFile: exportToFile(); return;
        case UserAction::ImportFile: importFromFile(); return;
        case UserAction::GuideNext: guideNext(); return;
        case UserAction::GuideCancel: guideCancel(); return;
        case UserAction::MarginDown: guideMargin(-1); return;
        case UserAction::MarginUp: guideMargin(1); return;
        case UserAction::GamesFix: gamesFix(); return;
        case UserAction::GamesCheck: gamesExamine(); return;
        case UserAction::StepUp:
        case UserAction::StepDown:
        case UserAction::StepLeft:
        case UserAction::StepRight:
        case UserAction::PageUp:
        case UserAction::PageDown: break;
    }
    if (chooseInList(action)) return;
    if (const auto step = stepOf(action);
        step && editor_.stepSelected(step->size, step->vertical, view_.dragRange(frameInputs())))
        updateHover(false, pointerX_, pointerY_);
}

void MainWindow::devicesChanged() {
    wakeFrames();
    p_.window.killTimer(kConnectTimer);
    p_.window.setTimer(kConnectTimer, kConnectMs);
}

bool MainWindow::editsNotApplied() const {
    const CalibrationSettings& s = editor_.settings();
    if (!connected_ || !s.settingsChanged) return false;
    return s.values.deadZones != session_.settings().derived.deadZones ||
           (s.brakeForceEdited && s.values.brakeForce != session_.live().brakeForce);
}

void MainWindow::closeAsked() {
    if (editsNotApplied()) {
        enum { kApply, kDiscard, kCancel };
        const int answer = p_.window.ask(kUnappliedQuestion, kTitle, {"Apply", "Discard", "Cancel"});
        if (answer == kCancel) return;
        if (answer == kApply) {
            perform(UserAction::Apply);
            if (editsNotApplied()) return;  // the write did not go through: its box said why
        }
        if (answer < 0) std::fprintf(stderr, "zentrove: the settings on the screen were not applied to the pedal set\n");
    }
    closeNow();
}

void MainWindow::closeNow() {
    p_.window.killTimer(kSettingsTimer);
    session_.close();
    view_.releasePaint();
    p_.window.endDialog();
}

// --- The settings read -----------------------------------------------------------------------------

void MainWindow::readDeviceSettings() {
    if (!session_.found()) return;
    session_.readSettings();
    connectedSet_ = setName(session_);
    if (beforeLastWrite_ && beforeLastWrite_->serial != connectedSet_) beforeLastWrite_.reset();
    takeSettings();
    if (panel_.open) showPage(panel_.page);
}

void MainWindow::takeSettings() {
    shownFrom_ = session_.inUse();
    // Drag and keys stay within what this set can hold.
    const CalibrationBlock block = session_.block();
    const SetLimits limits = session_.limits();
    editor_.takeFromSet(session_.settings().derived.deadZones, [block, limits](const DeadZones& deadZones, DeadZone z) {
        return largestAllowed(block, deadZones, z, limits);
    });
}

}  // namespace zentrove
