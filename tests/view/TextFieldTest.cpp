// The name field's editing over UTF-8: what typing inserts, and the keys that move and delete by
// character, never inside one.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "platform/Utf8.h"
#include "platform/Window.h"
#include "view/TextField.h"

namespace zentrove {
namespace {

// Both carets are byte offsets, so "Straße 1" typed into an empty field ends at 9: four letters,
// two bytes of ß, then three more.
struct Edit {
    const char* what;
    std::string start;
    std::size_t caret;
    std::vector<std::variant<int, std::string>> steps;  // a key, or typed text
    // Counted in characters, not bytes: with two é (four bytes) and a limit of 3, one letter of
    // "abc" still fits and the caret ends at 5.
    std::size_t max;
    std::string text;
    std::size_t caretAfter;
};

TEST(TextField, EditsByCharacter) {
    // Literals are split where the letter after a hex escape is itself a hex digit: "\x9F" "e"
    // written as one would be a single escape, too large for a char.
    const Edit cases[] = {
        {"typed at the end", "", 0, {std::string("Stra\xC3\x9F" "e"), std::string(" 1")}, 64, "Stra\xC3\x9F" "e 1", 9},
        {"Backspace takes the whole character", "a\xC3\x9F", 3, {kKeyBackspace}, 64, "a", 1},
        {"Delete after Left takes the whole character", "\xE9\x9B\xA8x", 4, {kKeyLeft, kKeyLeft, kKeyDelete}, 64, "x", 0},
        {"Home, typing, End", "bc", 2, {kKeyHome, std::string("a"), kKeyEnd, std::string("d")}, 64, "abcd", 4},
        {"Right steps over four bytes", "\xF0\x9F\x9A\x97z", 0, {kKeyRight, kKeyDelete}, 64, "\xF0\x9F\x9A\x97", 4},
        {"nothing to delete at the ends", "ab", 0, {kKeyBackspace, kKeyEnd, kKeyDelete}, 64, "ab", 2},
        {"control characters and broken UTF-8 are not typed", "", 0, {std::string("a\tb\n\xC3(\x7F\xC2\x85" "c")}, 64, "ab(c", 4},
        {"overlong and surrogate forms are not typed", "", 0, {std::string("\xC0\xAF\xED\xA0\x80-")}, 64, "-", 1},
        {"no more than the most characters", "\xC3\xA9\xC3\xA9", 4, {std::string("abc")}, 3, "\xC3\xA9\xC3\xA9" "a", 5},
        {"a key that is no edit changes nothing", "ab", 1, {kKeyUp, kKeyTab}, 64, "ab", 1},
    };
    for (const Edit& c : cases) {
        TextField field{c.start, c.caret};
        for (const auto& step : c.steps) {
            if (const int* key = std::get_if<int>(&step)) field.edit(*key);
            else field.insert(std::get<std::string>(step), c.max);
        }
        EXPECT_EQ(field.text, c.text) << c.what;
        EXPECT_EQ(field.caret, c.caretAfter) << c.what;
    }
    // The results tell what the text cannot: Up is no edit key, Backspace is one even in an empty
    // field where it deletes nothing, and an insert that drops all its input reports false.
    TextField field;
    EXPECT_FALSE(field.edit(kKeyUp));
    EXPECT_TRUE(field.edit(kKeyBackspace));
    EXPECT_FALSE(field.insert("\x01", 64));
}

TEST(Utf8, DecodesWhatItEncodes) {
    // Encodings of one, two, three and four bytes, and the last code point Unicode has.
    for (const char32_t cp : {U'A', U'\u00DF', U'\u96E8', U'\U0001F697', U'\U0010FFFF'}) {
        std::string s;
        appendUtf8(s, cp);
        std::size_t at = 0;
        bool valid = true;
        EXPECT_EQ(nextCodePoint(s, at, &valid), cp);
        EXPECT_TRUE(valid);
        EXPECT_EQ(at, s.size());
    }
    // A lone continuation byte is taken as itself (Latin-1), and the text is not valid.
    std::size_t at = 0;
    // Set beforehand, so the check below shows the decoder clearing it.
    bool valid = true;
    EXPECT_EQ(nextCodePoint("\x85" "a", at, &valid), U'\u0085');
    EXPECT_EQ(at, 1u);
    EXPECT_FALSE(valid);
}

}  // namespace
}  // namespace zentrove
