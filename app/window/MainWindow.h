#pragma once
// The main window: its events and timers, driving one pedal-set session
// (pedalset/PedalSession.h: the connection, its reader thread and its lock), the editor (the
// screen's state) and the view that draws it. It keeps the button and time state of the screen:
//   timer 1 (20 ms, periodic)  a frame;
//   timer 2 (800 ms, one-shot) a connection attempt, re-armed by every device change (and
//                              after 1 s while another process holds the set);
//   timer 3 (20 ms, one-shot)  the settings read after a successful connection;
//   timer 4 (30 ms, one-shot)  the catch-up frame: a changed report that came too soon after
//                              a frame to be drawn at once, while frame timer 1 sleeps.
//
// The implementation: MainWindow.cpp (construction, handlers, frames, settings read, close),
// DeviceConnection.cpp (connection attempts, the set's lock), DialogActions.cpp (the two
// buttons' actions), DialogPanel.cpp (the panel beside the screen: history, restore, undo),
// DialogProfiles.cpp (the panel's profiles), DialogGuide.cpp (the guided calibration),
// DialogGames.cpp (what games read), DialogFocus.cpp (the keyboard's focus).
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/files/Backups.h"
#include "app/Doctor.h"
#include "app/files/SettingsFile.h"
#include "app/window/UserActions.h"
#include "editor/Editor.h"
#include "editor/GuidedCalibration.h"
#include "pedalset/PedalSession.h"
#include "pedalset/SetWrite.h"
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

constexpr const char* kTitle = "Zentrove - September 25, 2019 (version 2.15)";
constexpr const char* kUnappliedQuestion =
    "The settings on the screen have not been applied to the pedal set.\n"
    "Apply them before closing?";

class MainWindow final : public WindowHandler {
public:
    explicit MainWindow(DialogPlatform platform);
    ~MainWindow() override;

    bool start();

    // WindowHandler: the message map.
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

    static constexpr int kFrameTimer = 1, kConnectTimer = 2, kSettingsTimer = 3, kCatchUpTimer = 4;
    static constexpr std::uint32_t kFrameMs = 20, kConnectMs = 800, kSettingsMs = 20, kInUseRetryMs = 1000,
                                   kInUseTellMs = 10000;
    // A changed report is drawn at once unless the last frame is younger than one 60 Hz frame
    // (rounded up); then the next report that is not, or the catch-up timer, draws it.
    static constexpr std::uint32_t kReportFrameGapMs = 17, kCatchUpMs = 30;
    // How often the panel's Games page reads what games read of the pedals.
    static constexpr std::uint32_t kGamesReadMs = 100;

private:
    friend struct test::DialogProbe;  // what the tests look at inside (tests/support)

    // Key-down: the key's action (kActions); never consumed.
    bool actOnKey(int key);
    // Does what the user asked, when the screen allows it (a disabled button does nothing).
    void perform(UserAction action);
    // Whether `action` acts with these inputs: as its button or control is drawn.
    bool enabled(UserAction action, const FrameInputs& in) const;

    // The screen's values differ from what the set runs on, and Apply could write them.
    bool editsNotApplied() const;
    // Stops the connection, closes the set and ends the dialog.
    void closeNow();

    void connectDevice();
    void readDeviceSettings();
    void resetToFactory();
    void writeCalibration();

    // What a frame shows, and what the pointer handlers test against, as one snapshot.
    FrameInputs frameInputs() const;
    // One frame: the brake-force rule, the hint's course, the view's frame (`whole` after an
    // exposure). False when it came out as the one shown.
    bool drawFrame(bool whole = false);
    // The frame timer sleeps while nothing moves with time; every event re-arms it (its next
    // tick draws). Reports do not: the reader's wake (woken) draws at once, and the catch-up
    // timer what came too soon for a wake.
    void wakeFrames();
    bool framesAsleep_ = false;
    // Shared with the reader thread: when the last frame was made (clock ms), and whether a
    // wake is queued and not yet handled.
    std::atomic<std::uint32_t> lastFrameAt_{0};
    std::atomic<bool> wakePosted_{false};
    void updateHover(bool leftDown, int x, int y);
    // The set's values of the last settings read go to the editor, with the limits it keeps.
    void takeSettings();
    // `r` as the window's write to the set: made from what the screen was built from
    // (shownFrom_), with a backup of the calibration the set runs on before it.
    SetWriteRequest writeRequest(SetWriteRequest r);
    // The one write; where no backup could be saved, the user is asked whether to write without one.
    SetWriteOutcome write(SetWriteRequest r);
    // What the window says of a write that left the set on the calibration it ran on; null
    // when the set runs on what was written.
    static const char* notTakenText(SetWriteRequest::Kind kind, const SetWriteOutcome& outcome);
    // Where the write stopped before anything was written, told in a message box (another
    // program's change: the screen takes the set's values). True when it ran.
    bool writeRan(const SetWriteOutcome& outcome);

    // The panel beside the screen (DialogPanel.cpp): opening and closing it grows and shrinks
    // the window; its history is the set's backups, listed again at each opening, connection
    // and write.
    void togglePanel();
    void listHistory();
    void panelPointer(int x, int y);
    void panelClick(std::int32_t control);
    // The chosen row, after the user confirms; the undo without a question.
    void restoreChosen();
    void undoLastWrite();
    // Writes `backup` back through the one write (with its own backup first) and shows what
    // the set then runs on. A backup of another set, or a block that makes no sense for this
    // one, is refused with a message box.
    void restore(const CalibrationBackup& backup);
    // The panel's pages and its profiles (DialogProfiles.cpp): listed again at each showing and
    // change, `choose` chosen when there.
    void showPage(std::int32_t page);
    void listProfiles(const std::string& choose = {});
    void chooseProfile(std::int32_t row);
    const ProfileRow* chosenProfile() const;
    // Why the typed name cannot name a profile; empty when it can.
    std::string nameProblem() const;
    // The profile buttons' states, and the note on a name that will not do.
    void profileButtons(PanelInputs& in) const;
    // `f`'s values on the screen as an edit; those of another set only after the question
    // (`whose` the set ..., not of this one (...).\n`question`) is answered `yes`. False when not.
    bool putOnScreen(const SettingsFile& f, const std::string& whose, const char* question, const char* yes);
    // The settings on the screen, of this set, as a profile or an export keeps them.
    SettingsFile screenSettings() const;
    void saveProfile();
    void applyProfile();
    void renameProfile();
    void deleteProfile();
    // Settings files through the system's file dialog; where it cannot be shown, a message box
    // says why and what the command line offers instead (false).
    bool fileDialogShown(const FileChoice& choice);
    void exportToFile();
    void importFromFile();
    // A key for the focused name field: true when it was taken (an edit, or a key that acts
    // on nothing there).
    bool editName(int pressed);
    bool textInputOn_ = false;  // asked of the window: while the name field has the focus
    // The guided calibration (DialogGuide.cpp): Start / Next / Done, Cancel, the margin's
    // buttons; its step's course in time, before each frame; whether a frame is due with time.
    void guideFrame(GuideInputs& g) const;
    void guideStep(std::int32_t step);
    void guideNext();
    void guidePropose();
    void guideCancel();
    // The page closed or changed.
    void guideLeave();
    void guideMargin(int delta);
    void guideTick();
    bool guideTimed() const;
    std::uint32_t guideStepAt_ = 0;
    std::array<PedalReadings, kPedalCount> guideReadings_{};
    CalibrationSettings guideBefore_;  // the screen's values when it started
    // What games read (DialogGames.cpp): the doctor's verdict, examined when the page is shown
    // after a connection attempt or "Check again"; what games read of each pedal, read again
    // every kGamesReadMs while the page is shown; the per-plug fix (Linux).
    void gamesTick();
    void gamesExamine();
    void gamesRead();
    void gamesFix();
    bool gamesTimed() const;
    bool gamesExamined_ = false;
    std::uint32_t gamesReadAt_ = 0;
    std::vector<HidFacts> gamesHids_;  // the set's hid devices as the input stack listed them
    std::string gamesFixNote_;         // what the last fix did
    std::string gamesFixBarred_;       // why the fix cannot be made
    // The keyboard's focus (DialogFocus.cpp): a layout::FocusStop.
    bool focusable(std::int32_t stop, const FrameInputs& in) const;
    void moveFocus(int direction);
    void pressFocused();
    // Up and Down choose in the history or the profiles while it has the focus.
    bool chooseInList(UserAction action);
    void cancel();
    std::int32_t focus_ = layout::kNoFocus;
    PanelInputs panel_;
    std::vector<BackupFile> historyFiles_;          // the rows' files
    std::optional<CalibrationBackup> beforeLastWrite_;  // what the set ran on before this window's last write
    // The connected set's name (setName) from its settings read: an undo goes only to the set its
    // target was taken from, and another set's connection ends the target.
    std::string connectedSet_;

    // The set's locks are taken at the connection, before any exchange, and held while
    // connected; a set another process holds is tried again every kInUseRetryMs, and told in a
    // message box once it has been held for kInUseTellMs. Before a write:
    // whether the lock folder could be used, or a message box saying why nothing is written.
    bool maySetBeWritten();

    DialogPlatform p_;
    Raster icon_;
    PedalSession session_;
    Editor editor_;  // the screen's state: the view draws it, nothing else changes it
    CalibrationView view_;
    std::uint32_t mouseFlags_ = 0;
    std::uint32_t applyTime_ = 0;
    bool connected_ = false;
    layout::ButtonStates buttonStates_;
    std::int32_t connectTime_ = -50000;
    std::int32_t pressedButton_ = -1;
    std::int32_t pointerX_ = 0;
    std::int32_t pointerY_ = 0;
    bool permissionToldOnce_ = false;
    std::string lockProblem_;     // why the lock folder could not be used; empty when it could
    std::optional<std::uint32_t> inUseSince_;  // since when another process holds the set
    bool inUseTold_ = false;                    // and whether that was told
    PedalSession::InUse shownFrom_;  // what the set ran on when the screen took its values
};

}  // namespace zentrove
