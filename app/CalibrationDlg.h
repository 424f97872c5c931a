#pragma once
// The main dialog: the program's central record. It owns the device connection, the live values
// shared with the reader thread, the device's calibration copy, the pointer and button state and
// the embedded view, and handles the window's events and the three timers:
//   timer 1 (20 ms, periodic)  a frame;
//   timer 2 (800 ms, one-shot) a connection attempt, re-armed by every device change;
//   timer 3 (20 ms, one-shot)  the settings read after a successful connection.
//
// The implementation: CalibrationDlg.cpp (construction, handlers, frames, settings read, close,
// the reader), DeviceConnection.cpp (connection attempts), DialogActions.cpp (the two buttons'
// actions). The exchanges with the set are pedalset/Exchanges.h; the screen is view/.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/DebugSink.h"
#include "platform/Event.h"
#include "platform/Font.h"
#include "platform/HidDevice.h"
#include "platform/Raster.h"
#include "platform/Window.h"
#include "pedalset/CalibrationBlock.h"
#include "pedalset/DeviceInfo.h"
#include "view/CalibrationView.h"

namespace zentrove {

// What the dialog needs from its surroundings.
struct DialogPlatform {
    Window& window;
    Clock& clock;
    HidBackend& hid;
    FontSource& fonts;
    DebugSink& debug;
    // Set once the view's resources exist; lives as long as the process (or the test).
    bool& paintSetUp;
    // The raw feature traffic, for developers; none when null.
    DebugSink* traffic = nullptr;
    // Report-to-screen times, for developers; none when null.
    class FrameLatency* latency = nullptr;
    // Where the backups taken before each write go ($XDG_STATE_HOME); none when empty.
    std::string stateHome;
    // Where the sets' lock files are; the dialog holds its set's lock while connected, so that
    // no command writes to it meanwhile. None when empty.
    std::string lockDir;
    // The product identity of the supported set (the built-in one unless the user chose another).
    std::uint32_t supportedIdentity = SUPPORTED_VIDPID;
};

constexpr const char* kTitle = "Zentrove - September 25, 2019 (version 2.15)";

class CVORN_EndUser_CalibrationDlg final : public WindowHandler {
public:
    explicit CVORN_EndUser_CalibrationDlg(DialogPlatform platform);
    ~CVORN_EndUser_CalibrationDlg() override;

    bool OnInitDialog();

    // WindowHandler: the message map.
    void OnPaint() override;
    void OnTimer(int id) override;
    void OnMouseMove(std::uint32_t flags, int x, int y) override;
    void OnLButtonDown(std::uint32_t flags, int x, int y) override;
    void OnLButtonUp(std::uint32_t flags, int x, int y) override;
    void OnKeyDown(int virtualKey) override { PreTranslateMessage(virtualKey); }
    void OnDeviceChange() override;
    void OnClose() override;
    void OnWake() override;
    const Raster& OnQueryDragIcon() const { return m_hIcon; }

    // Key-down of the arrow and page keys goes to the settings editor; never consumed.
    bool PreTranslateMessage(int virtualKey);

    std::int32_t buttonAt(int x, int y) const;

    void connectDevice();
    void disconnectDevice();
    void readDeviceSettings();
    void resetToFactory();
    void writeCalibration();
    void sendSettingsEcho();

    struct SerialDecoder {
        std::uint8_t format = 0;
        std::int32_t value = -1;
    };

    // Members, in the order of the central record.
    Raster m_hIcon;
    HidBackend* m_pDirectInput = nullptr;
    std::optional<HidDeviceInfo> m_pInputDevice;
    char m_devicePath[260] = {};
    std::vector<std::uint8_t> m_preparsedData;   // the report descriptor the caps come from
    HidCaps m_hidCaps{};
    std::shared_ptr<HidDevice> m_hDevice;        // null = INVALID_HANDLE_VALUE
    std::shared_ptr<Event> m_hStopEvent;     // the reader's stop request (see InputReader)
    std::shared_ptr<Event> m_hStoppedEvent;  // set by the reader when it has finished
    std::array<std::uint8_t, 256> m_lastInputReport{};
    std::uint32_t m_mouseFlags = 0;
    CalibrationView m_view;
    std::uint32_t m_applyTime = 0;
    bool m_connected = false;
    // Guards what the reader thread shares with the window thread: m_lastInputReport,
    // m_deviceBrakeForce, m_prevDeviceBrakeForce and m_axisPositions, which the reader writes,
    // and m_axisMin, m_axisMax and m_calibrationBlock, which it reads. Taken by the reader
    // around one decode, and by the dialog where it reads or changes these (frame, hover test,
    // echo check, settings read, block changes); never across an exchange, a wait or a pause.
    std::mutex m_hMutex;
    std::array<std::int32_t, 4> m_buttonStates{};
    CalibrationBlock m_calibrationBlock{};
    std::array<std::int32_t, 3> m_axisMin{0x3FBF, 0x3FBF, 0x3FBF};
    std::array<std::int32_t, 3> m_axisMax{0x403F, 0x403F, 0x403F};
    std::int32_t m_deviceBrakeForce = 0;
    std::int32_t m_prevDeviceBrakeForce = 0;
    std::array<std::int32_t, 3> m_axisPositions{};
    std::int32_t m_connectTime = -50000;
    float m_factoryBrakeScale = 0.0f;
    std::int32_t m_pressedButton = -1;
    std::int32_t m_pointerX = 0;
    std::int32_t m_pointerY = 0;
    SerialDecoder m_serialDecoder{};

    static constexpr int kFrameTimer = 1, kConnectTimer = 2, kSettingsTimer = 3;
    static constexpr std::uint32_t kFrameMs = 20, kConnectMs = 800, kSettingsMs = 20;

private:
    bool onEnumDevice(const HidDeviceInfo& instance);
    // What a feature response tells goes to the screen's texts and, under the lock, the block.
    void takeResponse(const ResponseInfo& info);
    // Saves the calibration the set runs on, as the last settings read fetched it; a backup
    // that cannot be written is told on stderr and the write goes on.
    void backUpBeforeWriting();
    class FeatureChannel featureChannel();
    void startReader();
    void stopReader();
    // One frame: the live values copied under the lock, the brake-force rule, the view's frame
    // (`whole` after an exposure). False when it came out as the one shown.
    bool drawFrame(bool whole = false);
    // The frame timer sleeps while frames come out unchanged and nothing moves with time; every
    // event re-arms it (its next tick draws), and the reader's wake (OnWake) draws at once.
    void wakeFrames();
    std::atomic<bool> framesAsleep_{false};
    void updateHover(bool leftDown, int x, int y);

    DialogPlatform p_;
    // The running reader and its thread; readers that did not confirm their stop in time are
    // joined when the dialog goes, before the members they decode into.
    std::shared_ptr<class InputReader> reader_;
    std::thread readerThread_;
    std::vector<std::thread> strayReaders_;
    bool permissionToldOnce_ = false;
    std::uint8_t readManufacturing_ = 0;  // the manufacturing byte of the last settings read
    // The set's lock, held while connected. Another process may hold it at the connection: then
    // the frame timer tries again once a second, and nothing is written until it is taken.
    std::unique_ptr<class SetLock> setLock_;
    std::uint32_t lockTriedAt_ = 0;
    std::string lockRefusal_;  // why the last attempt failed
    bool takeSetLock();
    // Before a write: the lock, or a message box saying why nothing is written.
    bool maySetBeWritten();
};

}  // namespace zentrove
