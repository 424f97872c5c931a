#pragma once
// A question in SDL's message box, for both Linux windows: the buttons left to right, Enter on
// the first, Esc on the last (closing the box answers as Esc).
#include <SDL.h>

#include <string>
#include <string_view>
#include <vector>

namespace zentrove {

inline int askWithSdl(SDL_Window* parent, std::string_view text, std::string_view caption,
                      const std::vector<std::string>& buttons) {
    if (buttons.empty()) return -1;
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
    if (SDL_ShowMessageBox(&box, &chosen) != 0) return -1;
    return chosen >= 0 && chosen < box.numbuttons ? chosen : box.numbuttons - 1;
}

}  // namespace zentrove
