#pragma once
// A one-line text field's editing: UTF-8 text with a caret between characters. Typed text comes
// from the window's text input; Backspace, Delete, the arrows, Home and End edit by character.
#include <cstddef>
#include <string>
#include <string_view>

namespace zentrove {

struct TextField {
    std::string text;
    std::size_t caret = 0;  // a byte offset at a character's start, or text.size()
    bool operator==(const TextField&) const = default;

    // The text replaced, the caret at its end.
    void set(std::string value);
    // Inserts at the caret what of `typed` is UTF-8 and no control character, as long as the
    // text stays within `maxCharacters`. False when nothing was inserted.
    bool insert(std::string_view typed, std::size_t maxCharacters);
    // Backspace, Delete, Left, Right, Home, End (a Key): true when it is one of them.
    bool edit(int key);
};

}  // namespace zentrove
