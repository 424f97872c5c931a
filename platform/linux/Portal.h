#pragma once
// The desktop portal's file chooser (org.freedesktop.portal.FileChooser on the session bus):
// the desktop's own dialog on GNOME, KDE and wlroots desktops, on X11 and Wayland, and inside
// sandboxes. The call waits until the user has chosen or cancelled.
#include <string>

#include "platform/Window.h"

namespace zentrove {

// `parent`: the window the dialog belongs to, as the portal names it ("x11:1e00007"), or empty.
// Unavailable, with the reason, where no session bus or no portal answers.
FileChoice chooseFileThroughPortal(const FileQuestion& question, const std::string& parent);

// "file:///a/b%20c.json" as "/a/b c.json"; empty for any other URI.
std::string pathOfFileUri(const std::string& uri);

}  // namespace zentrove
