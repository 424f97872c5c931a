#pragma once
// The main window: it routes the window's events (paint, timers, pointer, keys, typed text,
// device changes, close) to the parts it owns, and paces the frames. The parts, each with its
// own state, reach each other only through what their constructors are given:
//   SetConnection (SetConnection.h)  the pedal-set session, the set's locks, connection attempts
//                                    and their retries, the settings read after a connection;
//   SetWriter (SetWriter.h)          the writes to the set (Apply, factory, a backup back) and
//                                    how their outcomes are told;
//   Editor (editor/Editor.h)         the screen's state, which the view draws;
//   HistoryPage, ProfilesPage, CalibratePage, GamesPage   the panel's pages, and SetsPage in the
//                                    Games page's place while no set is connected;
//   KeyboardFocus (KeyboardFocus.h)  the keyboard's focus;
//   ActionTable (UserActions.h)      every key, button, panel control and focus stop: what it
//                                    does and when it is enabled, one row each (actionRows in
//                                    WindowActions.cpp).
// The window keeps the panel's frame (open, its page, the hovered and pressed control), the
// pointer and the buttons' states. Its timers:
//   timer 1 (20 ms, periodic)  a frame;
//   timer 2 (800 ms, one-shot) a connection attempt, and timer 3 (20 ms, one-shot) the settings
//                              read after a successful connection: SetConnection's;
//   timer 4 (30 ms, one-shot)  the catch-up frame: a changed report that came too soon after
//                              a frame to be drawn at once, while frame timer 1 sleeps.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/Doctor.h"
#include "app/window/CalibratePage.h"
#include "app/window/GamesPage.h"
#include "app/window/HistoryPage.h"
#include "app/window/KeyboardFocus.h"
#include "platform/Messages.h"
#include "app/window/ProfilesPage.h"
#include "app/window/SetConnection.h"
#include "app/window/SetsPage.h"
#include "app/window/SetWriter.h"
#include "app/window/Title.h"
#include "app/window/UserActions.h"
#include "editor/Editor.h"
#include "pedalset/PedalSession.h"
#include "platform/Clock.h"
#include "platform/DebugSink.h"
#include "platform/Font.h"
#include "platform/HidDevice.h"
#include "platform/Raster.h"
#include "platform/Window.h"
#include "view/CalibrationView.h"
#include "view/Layout.h"

namespace zentrove {

namespace test {
struct DialogProbe;
}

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
    // The demo set's plug (UserAction::TogglePlug); none without the demo.
    std::function<void()> togglePlug;
    // Where profiles are kept ($XDG_CONFIG_HOME); none when empty.
    std::string configHome = {};
    // The demo set's pedals for the guided calibration: -1 all released, 0..2 that pedal pressed
    // to the floor and the others released, -2 moving by themselves. None without the demo.
    std::function<void(int pedal)> posePedals = {};
    // What games read the set through, for the panel's Games page; none with the demo.
    DoctorSystem games = {};
};

constexpr const char* kUnappliedQuestion = trNoop(
    "The settings on the screen have not been applied to the pedal set.\n"
    "Apply them before closing?");

class MainWindow final : public WindowHandler {
public:
    explicit MainWindow(DialogPlatform platform);
    ~MainWindow() override;

    bool start();

    // WindowHandler: the window's events.
    void paint() override;
    void timerFired(int id) override;
    void pointerMoved(std::uint32_t flags, int x, int y) override;
    void leftPressed(std::uint32_t flags, int x, int y) override;
    void leftReleased(std::uint32_t flags, int x, int y) override;
    void keyPressed(int key) override { actOnKey(key); }
    void devicesChanged() override;
    void closeAsked() override;
    void quitAsked() override { closeNow(); }
    void woken() override;
    void textTyped(std::string_view text) override;

    static constexpr int kFrameTimer = 1, kConnectTimer = SetConnection::kConnectTimer,
                         kSettingsTimer = SetConnection::kSettingsTimer, kCatchUpTimer = 4;
    static constexpr std::uint32_t kFrameMs = 20, kConnectMs = SetConnection::kConnectMs,
                                   kSettingsMs = SetConnection::kSettingsMs;
    // The reader wakes once a frame at most (InputReader::kFramePaceMs) and takes what came
    // since; what changed is drawn at once unless the last frame is younger than this gap, which
    // leaves the pace room for a late frame; then the next wake that is not, or the catch-up
    // timer, draws it.
    static constexpr std::uint32_t kReportFrameGapMs = 10, kCatchUpMs = 30;
    // How often the panel's Games page reads what games read of the pedals.
    static constexpr std::uint32_t kGamesReadMs = GamesPage::kReadMs;

private:
    // What the tests look at inside (tests/support): the parts, and the buttons' state.
    friend struct test::DialogProbe;
    const SetConnection& connection() const { return set_; }
    CalibrationView& view() { return view_; }
    Editor& editor() { return editor_; }

    // Every action's row: its bindings, when it is enabled and what it does (WindowActions.cpp).
    std::vector<ActionRow> actionRows();
    // Key-down: the key's action; never consumed.
    bool actOnKey(int key);
    // Does what the user asked, when the screen allows it (a disabled button does nothing).
    void perform(UserAction action);
    // The step actions: Up and Down choose in the focused list, else they and the others move
    // the selected handle or the slider.
    void step(UserAction action);
    void cancel();
    // Stops the connection, closes the set and ends the dialog.
    void closeNow();

    // What a frame shows, and what the pointer handlers test against, as one snapshot.
    FrameInputs frameInputs() const;
    // One frame: the brake-force rule, the hint's course, the view's frame (`whole` after an
    // exposure). False when it came out as the one shown.
    bool drawFrame(bool whole = false);
    // The frame timer sleeps while nothing moves with time; every event re-arms it (its next
    // tick draws). Reports do not: the reader's wake (woken) draws at once, and the catch-up
    // timer what came too soon for a wake.
    void wakeFrames();
    void updateHover(bool leftDown, int x, int y);
    void updateHoverAtCursor();

    // The panel beside the screen: opening and closing it grows and shrinks the window; each
    // showing of a page lists its contents again.
    bool pageShown(std::int32_t page) const { return panel_.open && shownPage() == page; }
    // The page in the panel: without a set, the Sets page in the Games page's place.
    std::int32_t shownPage() const;
    void togglePanel();
    void showPage(std::int32_t page);
    void panelPointer(int x, int y);
    void panelClick(std::int32_t control);
    // The set the user chose on the Sets page: the window looks for its ids from now on.
    void useSet(std::uint32_t identity);

    DialogPlatform p_;
    Raster icon_;
    bool framesAsleep_ = false;
    // Shared with the reader thread: when the last frame was made (clock ms), and whether a
    // wake is queued and not yet handled.
    std::atomic<std::uint32_t> lastFrameAt_{0};
    std::atomic<bool> wakePosted_{false};
    Editor editor_;  // the screen's state: the view draws it, nothing else changes it
    SetConnection set_;
    CalibrationView view_;
    SetWriter writer_;
    HistoryPage history_;
    ProfilesPage profiles_;
    CalibratePage calibrate_;
    GamesPage games_;
    SetsPage sets_;
    ActionTable actions_;
    KeyboardFocus focus_;

    struct PanelFrame {
        bool open = false;
        std::int32_t page = layout::kHistoryPage;
        std::int32_t hovered = layout::kNoControl;  // a layout::PanelControl
        std::int32_t pressed = layout::kNoControl;
    } panel_;
    bool textInputOn_ = false;  // asked of the window: while the name field has the focus
    std::uint32_t mouseFlags_ = 0;
    layout::ButtonStates buttonStates_;
    std::int32_t pressedButton_ = -1;
    std::int32_t pointerX_ = 0;
    std::int32_t pointerY_ = 0;
};

}  // namespace zentrove
