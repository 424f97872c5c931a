#pragma once
// A question in SDL's message box, for both Linux windows: the buttons left to right, Enter on
// the first, Esc on the last (closing the box answers as Esc, and so does a SIGINT or SIGTERM
// that ends the box; once one came, nothing more is asked).
#include <SDL.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/Messages.h"
#include "platform/linux/BoxSignals.h"

namespace zentrove {

inline int askWithSdl(SDL_Window* parent, std::string_view text, std::string_view caption,
                      const std::vector<std::string>& buttons) {
    if (buttons.empty()) return -1;
    const int escape = static_cast<int>(buttons.size()) - 1;
    if (BoxSignals::ending()) return escape;
    std::vector<SDL_MessageBoxButtonData> data(buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        data[i].buttonid = static_cast<int>(i);
        data[i].text = buttons[i].c_str();
        data[i].flags = 0;
    }
    data.front().flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    data.back().flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    const std::string t(text), c(caption);
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_WARNING | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = parent;
    box.title = c.c_str();
    box.message = t.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int chosen = -1;
    int shown = -1;
    {
        BoxSignals signals;
        shown = SDL_ShowMessageBox(&box, &chosen);
    }
    if (BoxSignals::ending()) return escape;
    if (shown != 0) return -1;
    return chosen >= 0 && chosen < box.numbuttons ? chosen : escape;
}

// A message in SDL's box; false where it could not be shown. Not shown once a signal ended a box.
inline bool tellWithSdl(SDL_Window* parent, Uint32 flags, std::string_view text, std::string_view caption) {
    if (BoxSignals::ending()) return true;
    const std::string t(text), c(caption);
    BoxSignals signals;
    // SDL's simple box names its one button in English: the same box with the button ours.
    // TRANSLATORS: the button of a message box.
    const SDL_MessageBoxButtonData ok{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0,
                                      tr("OK")};
    const SDL_MessageBoxData box{flags, parent, c.c_str(), t.c_str(), 1, &ok, nullptr};
    int chosen = -1;
    return SDL_ShowMessageBox(&box, &chosen) == 0 || BoxSignals::ending();
}

}  // namespace zentrove
