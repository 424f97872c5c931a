#include "app/CalibrationDlg.h"

#include <cstdio>
#include <cstring>

#include "app/FrameLatency.h"
#include "pedalset/InputDecoder.h"
#include "pedalset/InputReader.h"
#include "platform/Bitmap.h"
#include "pedalset/DeadZoneRule.h"
#include "platform/SetLock.h"
#include "pedalset/DeviceInfo.h"
#include "pedalset/Exchanges.h"
#include "pedalset/FeatureChannel.h"
#include "pedalset/SettingsRead.h"
#include "res/Resources.h"
#include "view/Layout.h"

namespace zentrove {

CVORN_EndUser_CalibrationDlg::CVORN_EndUser_CalibrationDlg(DialogPlatform platform)
    : m_view(platform.fonts, platform.clock), p_(platform) {
    m_view.supportedIdentity = p_.supportedIdentity;
    if (auto icon = decodeBmp(res::iconBmp, res::iconBmpSize)) m_hIcon = std::move(*icon);
}

// The connection is stopped and the device closed by OnClose; a dialog destroyed without it
// (a test, an early exit) still stops its reader here so that no thread outlives the record.
CVORN_EndUser_CalibrationDlg::~CVORN_EndUser_CalibrationDlg() {
    disconnectDevice();
    for (std::thread& t : strayReaders_) t.join();
}

bool CVORN_EndUser_CalibrationDlg::OnInitDialog() {
    m_pointerX = m_pointerY = 0;
    p_.window.setIcon(m_hIcon);
    p_.window.setTitle(kTitle);
    m_connected = false;
    // m_hMutex exists with the record; a process-local mutex needs no name.
    p_.window.setTimer(kFrameTimer, kFrameMs);
    p_.window.setTimer(kConnectTimer, kConnectMs);
    return true;
}

bool CVORN_EndUser_CalibrationDlg::drawFrame(bool whole) {
    FrameInputs in;
    in.connected = m_connected;
    in.applyTime = m_applyTime;
    in.buttonStates = m_buttonStates;
    in.connectTime = m_connectTime;
    in.pressedButton = m_pressedButton;
    std::int32_t deviceBrakeForce = 0;
    bool deviceBrakeForceChanged = false;
    std::vector<FrameLatency::Clock::time_point> decoded;
    {
        std::lock_guard lock(m_hMutex);
        in.axisPositions = m_axisPositions;
        deviceBrakeForce = m_deviceBrakeForce;
        deviceBrakeForceChanged = m_deviceBrakeForce != m_prevDeviceBrakeForce;
        if (p_.latency != nullptr) decoded = p_.latency->takeDecoded();
    }
    // The slider shows the device's brake force unless the user set one since it last changed.
    if (m_view.isSetUp()) m_view.settings.syncBrakeForce(deviceBrakeForce, deviceBrakeForceChanged);
    const bool composed = m_view.renderFrame(in, whole);
    if (p_.latency != nullptr && m_view.isSetUp()) p_.latency->framePresented(decoded);
    return composed;
}

void CVORN_EndUser_CalibrationDlg::wakeFrames() {
    if (framesAsleep_.exchange(false)) p_.window.setTimer(kFrameTimer, kFrameMs);
}

void CVORN_EndUser_CalibrationDlg::OnWake() {
    // A report changed what is shown: the frame now, not a timer period later.
    wakeFrames();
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
        updateHover(false, 0, 0);
        p_.paintSetUp = true;
    }
    drawFrame(true);
}

void CVORN_EndUser_CalibrationDlg::OnTimer(int id) {
    if (id != kFrameTimer) wakeFrames();
    switch (id) {
        case kFrameTimer: {
            // A set whose lock another process held at the connection is locked once it is free.
            const bool lockWanted = m_connected && setLock_ == nullptr && !p_.lockDir.empty();
            if (lockWanted && p_.clock.now() - lockTriedAt_ >= 1000) takeSetLock();
            if (drawFrame() || m_view.changesWithTime() || lockWanted) break;
            // Nothing moves: sleep until an event or a changed report. A report decoded before the
            // flag was up posted no wake, so the inputs are looked at once more after it.
            framesAsleep_ = true;
            p_.window.killTimer(kFrameTimer);
            if (drawFrame()) wakeFrames();
            break;
        }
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

void CVORN_EndUser_CalibrationDlg::OnMouseMove(std::uint32_t flags, int x, int y) {
    wakeFrames();
    m_mouseFlags = flags;
    m_pointerX = x;
    m_pointerY = y;
    m_view.dragElement(x, y, p_.debug);
    updateHover((flags & MK_LBUTTON) != 0, x, y);
    // A press that leaves its button is not re-armed by coming back to it.
    const std::int32_t p = m_pressedButton;
    if (buttonAt(x, y) != p && p >= 0) m_pressedButton = layout::kPressLeft;
    if (m_pressedButton == layout::kPressLeft && (flags & MK_LBUTTON) == 0) m_pressedButton = layout::kPressNone;
}

void CVORN_EndUser_CalibrationDlg::OnLButtonDown(std::uint32_t flags, int x, int y) {
    wakeFrames();
    m_mouseFlags = flags;
    m_view.grabElement(x, y);
    updateHover((flags & MK_LBUTTON) != 0, x, y);
    m_pressedButton = buttonAt(x, y);
}

std::int32_t CVORN_EndUser_CalibrationDlg::buttonAt(int x, int y) const {
    using namespace layout;
    if (!inButtonColumn(x)) return kPressNone;
    if (inButtonRows(y, kFactoryButtonTop) && m_buttonStates[kFactoryStateSlot] != kDisabled) return kPressFactory;
    if (inButtonRows(y, kApplyButtonTop) && m_buttonStates[kApplyStateSlot] != kDisabled) return kPressApply;
    return kPressNone;
}


bool CVORN_EndUser_CalibrationDlg::PreTranslateMessage(int virtualKey) {
    wakeFrames();
    double step = 0.0;
    bool vertical = true;
    switch (virtualKey) {
        case VK_PRIOR: step = 10.0; break;
        case VK_NEXT: step = -10.0; break;
        case VK_LEFT: step = -1.0; vertical = false; break;
        case VK_UP: step = 1.0; break;
        case VK_RIGHT: step = 1.0; vertical = false; break;
        case VK_DOWN: step = -1.0; break;
        default: return false;
    }
    if (m_view.settings.adjustSelected(m_view.selectedDZIndex, step, vertical, m_view.dragRange()))
        updateHover(false, m_pointerX, m_pointerY);
    return false;
}

void CVORN_EndUser_CalibrationDlg::OnDeviceChange() {
    wakeFrames();
    p_.window.killTimer(kConnectTimer);
    p_.window.setTimer(kConnectTimer, kConnectMs);
}

void CVORN_EndUser_CalibrationDlg::OnClose() {
    if (m_view.productId == p_.supportedIdentity) {
        FeatureChannel channel = featureChannel();
        closeSession(channel);
    }
    disconnectDevice();
    m_view.releasePaint();
    p_.window.endDialog();
}

FeatureChannel CVORN_EndUser_CalibrationDlg::featureChannel() {
    return FeatureChannel(m_hDevice.get(), m_hidCaps.FeatureReportByteLength, p_.clock, p_.traffic,
                          vendorOf(p_.supportedIdentity));
}

void CVORN_EndUser_CalibrationDlg::readDeviceSettings() {
    if (m_view.productId != p_.supportedIdentity) return;
    FeatureChannel channel = featureChannel();
    const CalibrationRead read = readCalibration(channel);
    m_view.onFactoryCalibration = read.onFactoryCalibration;
    readManufacturing_ = read.blockStart[feature::kManufacturing];
    takeResponse(parseFeatureResponse(read.blockStart));
    const ResponseInfo end = parseFeatureResponse(read.blockEnd);
    takeResponse(end);
    m_serialDecoder = {end.serial.format, end.serial.value};
    CalibrationBlock block;
    {
        std::lock_guard lock(m_hMutex);
        block = m_calibrationBlock;
    }
    const DerivedSettings d = deriveSettings(block, m_factoryBrakeScale);
    {
        std::lock_guard lock(m_hMutex);
        m_axisMin = d.axisMin;
        m_axisMax = d.axisMax;
    }
    m_view.settings.deadZone = d.deadZone;
    // Drag and keys stay within what this set can hold.
    const SetLimits limits{d.axisMin, d.axisMax, m_factoryBrakeScale};
    m_view.settings.setLimit = [block, limits](const std::array<std::int32_t, 6>& deadZone, SettingIndex i) {
        return largestAllowed(block, deadZone, static_cast<std::size_t>(i), limits);
    };
}

void CVORN_EndUser_CalibrationDlg::takeResponse(const ResponseInfo& info) {
    info.writeTexts(m_view.firmwareText, m_view.serialText);
    if (info.chunkSize == 0) return;
    std::lock_guard lock(m_hMutex);
    info.copyChunkInto(m_calibrationBlock);
}

void CVORN_EndUser_CalibrationDlg::startReader() {
    m_hStopEvent = std::make_shared<Event>();
    m_hStoppedEvent = std::make_shared<Event>();
    InputReader::Setup s;
    s.device = m_hDevice;
    s.stream = m_hDevice->openInputStream();
    s.reportLength = m_hidCaps.InputReportByteLength;
    s.mutex = &m_hMutex;
    s.decode = [this](const std::uint8_t* report, std::size_t length) {
        const std::array<std::int32_t, 3> positions = m_axisPositions;
        const std::int32_t brakeForce = m_deviceBrakeForce;
        decodeInputReport(report, length,
                          {m_lastInputReport, m_deviceBrakeForce, m_prevDeviceBrakeForce, m_axisPositions,
                           m_axisMin, m_axisMax, m_calibrationBlock.axisFlags()});
        if (p_.latency != nullptr) p_.latency->reportDecoded();
        // What the frame shows changed while the frames sleep: wake them.
        if ((positions != m_axisPositions || brakeForce != m_deviceBrakeForce) && framesAsleep_) p_.window.postWake();
    };
    s.debug = &p_.debug;
    Clock* clock = &p_.clock;
    s.pause = [clock](std::uint32_t ms) { clock->pauseOffClock(ms); };
    s.stop = m_hStopEvent;
    s.stopped = m_hStoppedEvent;
    reader_ = std::make_shared<InputReader>(std::move(s));
    readerThread_ = std::thread([r = reader_] { r->run(); });
}

void CVORN_EndUser_CalibrationDlg::stopReader() {
    if (reader_) reader_->requestStop();
    const bool confirmed = m_hStoppedEvent->wait(1000);
    if (readerThread_.joinable()) {
        // The reader owns its stream and a reference to the device, so the device stays open
        // for it even when it is late; it is joined before the dialog goes.
        if (confirmed) readerThread_.join();
        else strayReaders_.push_back(std::move(readerThread_));
    }
    reader_.reset();
}

void CVORN_EndUser_CalibrationDlg::updateHover(bool leftDown, int x, int y) {
    std::lock_guard lock(m_hMutex);  // the hover test reads the values as the frame does
    m_buttonStates = m_view.updateHover(leftDown, x, y, {m_connected, m_applyTime, m_buttonStates, m_pressedButton});
}

}  // namespace zentrove
