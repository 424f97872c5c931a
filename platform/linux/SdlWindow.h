#pragma once
// The dialog's window on SDL2 and its modal event loop (the AppWindow of Linux).
#include <memory>
#include <string>

#include "platform/AppWindow.h"

namespace zentrove {

class SdlWindow : public AppWindow {
public:
    static std::unique_ptr<SdlWindow> create(int clientWidth, int clientHeight, Clock& clock, std::string& error,
                                             int scale = 0);
};

}  // namespace zentrove
