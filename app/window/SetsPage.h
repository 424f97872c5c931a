#pragma once
// The panel's Sets page, shown in the Games page's place while no set is connected: the game
// controllers attached, each with its USB ids and whether its report descriptor declares the
// set's settings report, listed again at each showing and connection attempt. One that declares
// it can be made the set: after the user confirms, its ids go into the config file that the
// command line reads too, and the window looks for them. Listing reads descriptors only: nothing
// is sent to a controller the user has not chosen.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/HidDevice.h"
#include "platform/Window.h"
#include "view/CalibrationView.h"

namespace zentrove {

class SetsPage {
public:
    // `supported`: the identity the window looks for now; `configHome`: where the config file
    // is (none when empty); `use`: the window looks for `identity` from now on, and connects.
    SetsPage(Window& window, HidBackend& hid, const std::uint32_t& supported, std::string configHome,
             std::function<void(std::uint32_t identity)> use);

    void list();
    // The page's part of a frame.
    void show(SetsInputs& in) const;
    // A click on the `row`th row shown; Up and Down from the chosen one (false: no list).
    void choose(std::int32_t row);
    bool chooseBy(int direction);
    bool canUse() const;
    // The chosen controller as the set, after the user confirms.
    void useChosen();

private:
    void chosen(std::int32_t index);

    Window& window_;
    HidBackend& hid_;
    const std::uint32_t& supported_;
    std::string configHome_;
    std::function<void(std::uint32_t)> use_;
    std::vector<HidDeviceInfo> found_;  // the rows' controllers
    // Replaced, never changed, so that frames compare it by identity.
    std::shared_ptr<const std::vector<SetRow>> rows_;
    std::int32_t selected_ = -1;
    std::int32_t top_ = 0;
    std::string note_;
    bool kept_ = false;  // the note says what Use this set did, until another choice
};

}  // namespace zentrove
