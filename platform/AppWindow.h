#pragma once
// The program's own window and its modal event loop: SDL2 on Linux (linux/AppWindow.cpp), Win32 on
// Windows (win32/AppWindow.cpp).
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/Window.h"

namespace zentrove {

class AppWindow : public Window {
public:
    // Creates the window (hidden until the loop starts), or returns null and a one-line reason.
    // Timers run on `clock`. The window shows the client area `scale` times larger (0: chosen
    // from the desktop's scale or the display's density); everything the dialog sees of it
    // (client rectangle, pointer) stays in client units.
    static std::unique_ptr<AppWindow> create(int clientWidth, int clientHeight, Clock& clock, std::string& error,
                                             int scale = 0);
    // Shows the window and runs the modal loop until endDialog, or until a frame cannot be
    // shown: then failure() says why.
    virtual void runModal(WindowHandler& handler) = 0;
    virtual std::string failure() const = 0;
};

}  // namespace zentrove
