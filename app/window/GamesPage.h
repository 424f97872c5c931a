#pragma once
// The panel's Games page: whether games read the pedals as set. The doctor's verdict in a line
// with the first thing to fix in words and what fixes it (doctor/Doctor.h on Linux,
// doctor/ControllerDoctor.h on Windows); what games read of each pedal now (doctor/GamesRead.h:
// the event node, with the kernel's flat, the js node) or of each axis (DirectInput); and on
// Linux the per-plug fix of the kernel's flat and joydev's band.
#include <cstdint>
#include <string>
#include <vector>

#include "app/Doctor.h"
#include "app/window/SetConnection.h"
#include "platform/Clock.h"
#include "view/CalibrationView.h"

namespace zentrove {

class GamesPage {
public:
    // How often what games read of the pedals is read again while the page is shown.
    static constexpr std::uint32_t kReadMs = 100;

    // `games`: what games read the set through (DialogPlatform::games); `demo`: the set is the
    // demo's, which games do not see.
    GamesPage(Clock& clock, const SetConnection& set, DoctorSystem games, std::uint32_t supportedIdentity, bool demo);

    void show(GamesInputs& g) const { g = games_; }
    // Before each frame, where the page is `shown`: examined after a connection attempt or a
    // showing of the page, read again every kReadMs. Whether a frame is due with time.
    void tick(bool shown);
    bool timed(bool shown) const { return shown && set_.connected() && games_.canCheck; }
    // Examined again at the next frame.
    void examineAgain() { examined_ = false; }
    // A new connection attempt: a replug undoes the per-plug fix.
    void attempting() {
        examined_ = false;
        fixNote_.clear();
    }
    // The user chose a set of other ids: what games read of that one from the next examination on.
    void setIdentity(std::uint32_t identity) {
        identity_ = identity;
        examined_ = false;
    }
    // "Check again"; the fix for this plug.
    void examine();
    void fix();

private:
    void read();

    Clock& clock_;
    const SetConnection& set_;
    DoctorSystem system_;
    std::uint32_t identity_;
    bool demo_;
    GamesInputs games_;
    bool examined_ = false;
    std::uint32_t readAt_ = 0;
    std::vector<HidFacts> hids_;  // the set's hid devices as the input stack listed them
    std::string fixNote_;         // what the last fix did
    std::string fixBarred_;       // why the fix cannot be made
};

}  // namespace zentrove
