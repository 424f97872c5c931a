#pragma once
// UTF-8, the program's one text encoding: names typed by the user, profile files' names, and all
// text the canvas draws.
#include <cstddef>
#include <string>
#include <string_view>

namespace zentrove {

// The code point at `at`, and `at` moved past it. A byte that does not begin a well-formed
// sequence is taken as itself (0x80..0xFF, Latin-1) and `valid`, when given, cleared.
inline char32_t nextCodePoint(std::string_view s, std::size_t& at, bool* valid = nullptr) {
    const auto c = static_cast<unsigned char>(s[at]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    char32_t cp = n == 2 ? c & 0x1Fu : n == 3 ? c & 0x0Fu : n == 4 ? c & 0x07u : c;
    bool ok = n != 0 && at + n <= s.size();
    for (std::size_t k = 1; ok && k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[at + k]);
        ok = (b & 0xC0) == 0x80;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    // Overlong forms, surrogates and what lies beyond Unicode are no characters.
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    ok = ok && cp >= kLeast[n] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    if (!ok) {
        if (valid != nullptr) *valid = false;
        ++at;
        return c;
    }
    at += n;
    return cp;
}

inline void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace zentrove
