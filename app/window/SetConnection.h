#pragma once
// The window's connection to the set: the session (pedalset/PedalSession.h: the connection, its
// reader thread and its lock), the attempts on its timers, the set's locks, the settings read
// after a connection, and what the screen took of them.
//   timer 2 (800 ms, one-shot) a connection attempt, re-armed by every device change (and
//                              after 1 s while another process holds the set);
//   timer 3 (20 ms, one-shot)  the settings read after a successful connection.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "editor/Editor.h"
#include "pedalset/PedalSession.h"
#include "platform/Clock.h"
#include "platform/Window.h"

namespace zentrove {

class SetConnection {
public:
    static constexpr int kConnectTimer = 2, kSettingsTimer = 3;
    static constexpr std::uint32_t kConnectMs = 800, kSettingsMs = 20, kInUseRetryMs = 1000, kInUseTellMs = 10000;

    // What the window does around the connection: before each attempt and after it (the screen
    // shown again), and once the connected set's settings were read and taken.
    struct Hooks {
        std::function<void()> attempting;
        std::function<void()> attempted;
        std::function<void()> settingsRead;
    };
    // `lockDir`: where the sets' lock files are; the window holds its set's lock while connected,
    // so that no command writes to it meanwhile. None when empty.
    SetConnection(Window& window, PedalSession::Setup setup, Editor& editor, std::string lockDir, Hooks hooks);

    // The first attempt, a connection timer period from now.
    void start();
    // Every device change re-arms the attempt.
    void devicesChanged();
    // The connection's own timers; false for the window's others.
    bool timerFired(int id);
    // Stops the connection and closes the set.
    void close();

    bool connected() const { return connected_; }
    // The connected set's name (setName) from its settings read; empty before it.
    const std::string& setName() const { return setName_; }
    // When the set last took a write of this window since the connection (clock ms); 0: none.
    std::uint32_t appliedAt() const { return appliedAt_; }
    void applied() { appliedAt_ = clock_.now(); }
    std::int32_t connectTime() const { return connectTime_; }

    PedalSession& session() { return session_; }
    const PedalSession& session() const { return session_; }
    // The set's values of the last settings read go to the editor, with the limits it keeps.
    void takeSettings();
    // What the set ran on when the screen took its values: what a write is made from.
    PedalSession::InUse shownFrom() const { return shownFrom_; }
    // The screen's values differ from what the set runs on, and Apply could write them.
    bool editsNotApplied() const;
    // Before a write: whether the lock folder could be used, or a message box saying why
    // nothing is written.
    bool maySetBeWritten();

private:
    void attempt();
    void readSettings();

    Window& window_;
    Clock& clock_;
    Editor& editor_;
    std::string lockDir_;
    Hooks hooks_;
    PedalSession session_;
    bool connected_ = false;
    std::string setName_;
    std::uint32_t appliedAt_ = 0;
    std::int32_t connectTime_ = -50000;
    PedalSession::InUse shownFrom_;
    // The set's locks are taken at the connection, before any exchange, and held while
    // connected; a set another process holds is tried again every kInUseRetryMs, and told in a
    // message box once it has been held for kInUseTellMs.
    bool permissionToldOnce_ = false;
    std::string lockProblem_;                   // why the lock folder could not be used; empty when it could
    std::optional<std::uint32_t> inUseSince_;  // since when another process holds the set
    bool inUseTold_ = false;                    // and whether that was told
};

}  // namespace zentrove
