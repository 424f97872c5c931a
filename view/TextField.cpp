/*
 * Edits a line of UTF-8 text by whole characters while the caret is counted in bytes. Insertion
 * filters and limits typed text before placing it at the caret, and the editing keys find
 * character boundaries by decoding forwards or by stepping back over continuation bytes. Each
 * operation changes text and caret together, so that the caret stays at a boundary for the next
 * one.
 */
#include "view/TextField.h"

#include <algorithm>

#include "platform/Utf8.h"
#include "platform/Window.h"

namespace zentrove {
namespace {

std::size_t characters(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) nextCodePoint(s, i);
    return n;
}

// The start of the character before `at`.
std::size_t previous(std::string_view s, std::size_t at) {
    if (at == 0) return 0;
    // With a two-byte character before offset 2, this lands on its second byte, and the loop goes
    // on to 0.
    --at;
    while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
    return at;
}

}  // namespace

void TextField::set(std::string value) {
    text = std::move(value);
    // Read only after the move, when text has its new length.
    caret = text.size();
}

bool TextField::insert(std::string_view typed, std::size_t maxCharacters) {
    // The inner minimum stops the unsigned subtraction from wrapping: 12 characters with a limit
    // of 10 leave room for 0.
    std::size_t room = maxCharacters - std::min(maxCharacters, characters(text));
    std::string accepted;
    for (std::size_t i = 0; i < typed.size() && room > 0;) {
        bool valid = true;
        const char32_t c = nextCodePoint(typed, i, &valid);
        // Skipped input uses up no room, so a pasted "a", line break, "b" goes in as "ab".
        if (!valid || c < 0x20 || (c >= 0x7F && c < 0xA0)) continue;
        appendUtf8(accepted, c);
        --room;
    }
    if (accepted.empty()) return false;
    text.insert(caret, accepted);
    // Advances by bytes, not characters.
    caret += accepted.size();
    return true;
}

bool TextField::edit(int key) {
    // A copy, so that Delete can look past the next character without moving the caret.
    std::size_t next = caret;
    switch (key) {
        case kKeyBackspace:
            if (caret > 0) {
                const std::size_t from = previous(text, caret);
                text.erase(from, caret - from);
                caret = from;
            }
            // True even at the start of the text: it reports that the key belongs to the field,
            // not that something changed.
            return true;
        case kKeyDelete:
            if (caret < text.size()) {
                nextCodePoint(text, next);
                text.erase(caret, next - caret);
            }
            return true;
        case kKeyLeft: caret = previous(text, caret); return true;
        case kKeyRight:
            if (caret < text.size()) nextCodePoint(text, caret);
            return true;
        case kKeyHome: caret = 0; return true;
        case kKeyEnd: caret = text.size(); return true;
        default: return false;
    }
}

}  // namespace zentrove
