#include "app/CalibrationDlg.h"

#include <cstdio>
#include <utility>

#include "app/FrameLatency.h"
#include "pedalset/DeadZoneRule.h"
#include "platform/Bitmap.h"
#include "platform/SetLock.h"
#include "res/Resources.h"
#include "view/Layout.h"

namespace zentrove {

CVORN_EndUser_CalibrationDlg::CVORN_EndUser_CalibrationDlg(DialogPlatform platform)
    : p_(platform),
      session_({p_.hid, p_.clock, p_.supportedIdentity, p_.traffic, &p_.debug,
                [this](bool changed) {
                    if (p_.latency != nullptr) p_.latency->reportDecoded();
                    if (changed && p_.clock.now() - lastFrameAt_.load() >= kReportFrameGapMs &&
                        !wakePosted_.exchange(true))
                        p_.window.postWake();
                }}),
      m_view(platform.fonts, platform.clock, platform.supportedIdentity) {
    if (auto icon = decodeBmp(res::iconBmp, res::iconBmpSize)) m_hIcon = std::move(*icon);
}

// The connection is stopped and the device closed by OnClose; a dialog destroyed without it
// (a test, an early exit) still has its session stop the reader, so no thread outlives it.
CVORN_EndUser_CalibrationDlg::~CVORN_EndUser_CalibrationDlg() = default;

bool CVORN_EndUser_CalibrationDlg::OnInitDialog() {
    m_pointerX = m_pointerY = 0;
    p_.window.setIcon(m_hIcon);
    p_.window.setTitle(kTitle);
    m_connected = false;
    p_.window.setTimer(kFrameTimer, kFrameMs);
    p_.window.setTimer(kConnectTimer, kConnectMs);
    return true;
}

FrameInputs CVORN_EndUser_CalibrationDlg::frameInputs() const {
    FrameInputs in;
    in.connected = m_connected;
    in.applyTime = m_applyTime;
    in.buttonStates = m_buttonStates;
    in.connectTime = m_connectTime;
    in.pressedButton = m_pressedButton;
    if (session_.found()) {
        in.productId = p_.supportedIdentity;
        in.onFactoryCalibration = session_.settings().onFactoryCalibration;
        in.facts = session_.facts();
    }
    in.panel = panel_;
    in.panel.canRestore = m_connected && panel_.selected >= 0;
    in.panel.canUndo = m_connected && beforeLastWrite_ && beforeLastWrite_->serial == connectedSet_;
    if (panel_.open && panel_.page == layout::kProfilesPage) profileButtons(in.panel);
    if (panel_.open && panel_.page == layout::kCalibratePage) guideFrame(in.panel.guide);
    // A handle's focus is its pulse; the others are drawn while they can be pressed.
    if (focus_ >= layout::kFocusSlider && focusable(focus_, in)) in.focus = focus_;
    return in;
}

bool CVORN_EndUser_CalibrationDlg::drawFrame(bool whole) {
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
    if (!m_view.isSetUp()) return false;
    // The slider shows the device's brake force unless the user set one since it last changed.
    m_view.settings.syncBrakeForce(live.brakeForce, live.brakeForceChanged);
    m_view.advanceHint();
    const bool composed = m_view.renderFrame(in, whole);
    if (p_.latency != nullptr) p_.latency->framePresented(decoded);
    if (composed) {
        lastFrameAt_ = p_.clock.now();
        // A changed report from now until the gap has passed posts no wake.
        if (framesAsleep_) p_.window.setTimer(kCatchUpTimer, kCatchUpMs);
    }
    return composed;
}

void CVORN_EndUser_CalibrationDlg::wakeFrames() {
    if (!framesAsleep_) return;
    framesAsleep_ = false;
    p_.window.killTimer(kCatchUpTimer);
    p_.window.setTimer(kFrameTimer, kFrameMs);
}

void CVORN_EndUser_CalibrationDlg::OnWake() {
    // A report changed what is shown: the frame now, not a timer period later. Cleared first,
    // so that a report decoded while this frame is made wakes again.
    wakePosted_ = false;
    drawFrame();
}

void CVORN_EndUser_CalibrationDlg::OnPaint() {
    wakeFrames();
    if (p_.window.isMinimised()) {
        const Rect c = p_.window.clientRect();
        p_.window.drawIcon(m_hIcon, (c.right - SM_CXICON + 1) / 2, (c.bottom - SM_CYICON + 1) / 2);
        return;
    }
    if (!p_.paintSetUp) {
        m_view.setupPaint(p_.window);
        if (panel_.open) m_view.resizeFrame(layout::kScreenWidth + layout::kPanelWidth, layout::kScreenHeight);
        updateHover(false, 0, 0);
        p_.paintSetUp = true;
    }
    drawFrame(true);
}

void CVORN_EndUser_CalibrationDlg::OnTimer(int id) {
    if (id != kFrameTimer && id != kCatchUpTimer) wakeFrames();
    switch (id) {
        case kFrameTimer:
            drawFrame();
            if (m_view.changesWithTime() || guideTimed() || gamesTimed()) break;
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

void CVORN_EndUser_CalibrationDlg::OnMouseMove(std::uint32_t flags, int x, int y) {
    wakeFrames();
    m_mouseFlags = flags;
    m_pointerX = x;
    m_pointerY = y;
    m_view.dragElement(x, y, p_.debug, frameInputs());
    updateHover((flags & MK_LBUTTON) != 0, x, y);
    // A press that leaves its button is not re-armed by coming back to it.
    const std::int32_t p = m_pressedButton;
    if (CalibrationView::buttonAt(x, y, frameInputs()) != p && p >= 0) m_pressedButton = layout::kPressLeft;
    if (m_pressedButton == layout::kPressLeft && (flags & MK_LBUTTON) == 0) m_pressedButton = layout::kPressNone;
    if ((flags & MK_LBUTTON) == 0) panel_.pressed = layout::kNoControl;
    panelPointer(x, y);
}

void CVORN_EndUser_CalibrationDlg::OnLButtonDown(std::uint32_t flags, int x, int y) {
    wakeFrames();
    m_mouseFlags = flags;
    m_view.grabElement(x, y, frameInputs());
    updateHover((flags & MK_LBUTTON) != 0, x, y);
    m_pressedButton = CalibrationView::buttonAt(x, y, frameInputs());
    panel_.pressed = CalibrationView::panelControlAt(x, y, frameInputs());
    focus_ = layout::kNoFocus;
}

void CVORN_EndUser_CalibrationDlg::OnLButtonUp(std::uint32_t flags, int x, int y) {
    wakeFrames();
    const bool dragging = m_view.movingDZIndex != kNoSetting;
    m_view.movingDZIndex = kNoSetting;  // ends a drag, keeping its values
    using namespace layout;
    // The panel's controls act on a release over the control the press began on.
    if (const std::int32_t pressed = std::exchange(panel_.pressed, kNoControl);
        pressed != kNoControl && !dragging && CalibrationView::panelControlAt(x, y, frameInputs()) == pressed) {
        panelClick(pressed);
        panelPointer(x, y);
        return;
    }
    std::int32_t r = CalibrationView::buttonAt(x, y, frameInputs());
    if (r != m_pressedButton || !m_connected) r = kPressNone;
    if (r != m_pressedButton || m_pressedButton == kPressNone) {
        m_pressedButton = kPressNone;
        return;
    }
    if (dragging) return;
    if (r == kPressFactory) perform(UserAction::ResetToFactory);
    else if (r == kPressApply) perform(UserAction::Apply);
    else return;
    m_mouseFlags = flags;
    updateHover((flags & MK_LBUTTON) != 0, x, y);
}

void CVORN_EndUser_CalibrationDlg::updateHover(bool leftDown, int x, int y) {
    m_buttonStates = m_view.updateHover(leftDown, x, y, frameInputs());
}

// --- Keys, device changes, close -----------------------------------------------------------------

bool CVORN_EndUser_CalibrationDlg::PreTranslateMessage(int virtualKey) {
    wakeFrames();
    if (editName(virtualKey)) return false;
    if (const auto action = actionForKey(virtualKey)) perform(*action);
    return false;
}

void CVORN_EndUser_CalibrationDlg::perform(UserAction action) {
    // The buttons act as the frame draws them.
    const ButtonLooks looks = m_view.buttonLooks(frameInputs());
    switch (action) {
        case UserAction::Apply:
            if (looks.apply >= layout::kNormal) writeCalibration();
            return;
        case UserAction::ResetToFactory:
            if (looks.factory >= layout::kNormal) resetToFactory();
            return;
        case UserAction::TogglePlug:
            if (p_.togglePlug) p_.togglePlug();
            return;
        case UserAction::TogglePanel: togglePanel(); return;
        case UserAction::Undo: undoLastWrite(); return;
        case UserAction::FocusNext: moveFocus(1); return;
        case UserAction::FocusPrevious: moveFocus(-1); return;
        case UserAction::Press: pressFocused(); return;
        case UserAction::Cancel: cancel(); return;
        default: break;
    }
    if (chooseInList(action)) return;
    if (const auto step = stepOf(action);
        step && m_view.settings.adjustSelected(m_view.selectedDZIndex, step->size, step->vertical,
                                               m_view.dragRange(frameInputs())))
        updateHover(false, m_pointerX, m_pointerY);
}

void CVORN_EndUser_CalibrationDlg::OnDeviceChange() {
    wakeFrames();
    p_.window.killTimer(kConnectTimer);
    p_.window.setTimer(kConnectTimer, kConnectMs);
}

bool CVORN_EndUser_CalibrationDlg::editsNotApplied() const {
    if (!m_connected || !m_view.settings.settingsChanged) return false;
    const CalibrationSettings& s = m_view.settings;
    return s.deadZone != session_.settings().derived.deadZone ||
           (s.brakeForceEdited && s.brakeForce != session_.live().brakeForce);
}

void CVORN_EndUser_CalibrationDlg::OnClose() {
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

void CVORN_EndUser_CalibrationDlg::closeNow() {
    p_.window.killTimer(kSettingsTimer);
    session_.close();
    m_view.releasePaint();
    p_.window.endDialog();
}

// --- The settings read -----------------------------------------------------------------------------

void CVORN_EndUser_CalibrationDlg::readDeviceSettings() {
    if (!session_.found()) return;
    session_.readSettings();
    connectedSet_ = setName(session_);
    if (beforeLastWrite_ && beforeLastWrite_->serial != connectedSet_) beforeLastWrite_.reset();
    takeSettings();
    if (panel_.open) showPage(panel_.page);
}

void CVORN_EndUser_CalibrationDlg::takeSettings() {
    shownFrom_ = session_.inUse();
    m_view.settings.deadZone = session_.settings().derived.deadZone;
    // Drag and keys stay within what this set can hold.
    const CalibrationBlock block = session_.block();
    const SetLimits limits = session_.limits();
    m_view.settings.setLimit = [block, limits](const DeadZones& deadZone, SettingIndex i) {
        return largestAllowed(block, deadZone, static_cast<std::size_t>(i), limits);
    };
}

}  // namespace zentrove
