#pragma once
// The dialog's window on SDL2 and its modal event loop.
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/Window.h"

namespace zentrove {

class SdlWindow : public Window {
public:
    // Opens the display and creates the window (hidden until the loop starts), or returns null
    // and a one-line reason.
    // Timers run on `clock`.
    static std::unique_ptr<SdlWindow> create(int clientWidth, int clientHeight, Clock& clock,
                                             std::string& error);
    // Shows the window and runs the modal loop until endDialog.
    virtual void runModal(WindowHandler& handler) = 0;
};

}  // namespace zentrove
