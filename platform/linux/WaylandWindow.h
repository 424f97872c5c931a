#pragma once
// The program's window on Wayland, without SDL: an xdg-shell toplevel that shows the frames through
// shared-memory buffers, with the title bar drawn by the compositor where it offers to
// (xdg-decoration), else by libdecor, as desktops that want client-side decorations expect.
#include <memory>
#include <string>

#include "platform/AppWindow.h"

namespace zentrove {

// Null, with the reason, when no Wayland compositor answers or it lacks what the window needs.
std::unique_ptr<AppWindow> createWaylandWindow(int clientWidth, int clientHeight, Clock& clock, std::string& error,
                                               int scale);

}  // namespace zentrove
