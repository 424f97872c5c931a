#include "platform/Bidi.h"

#include <algorithm>

namespace zentrove {
namespace {

// Unicode's bidirectional character types, as far as the algorithm below tells them apart.
enum class Type : std::uint8_t { L, R, AL, EN, ES, ET, AN, CS, NSM, BN, B, S, WS, ON };

bool inRange(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

// Combining marks of the Indic scripts (Devanagari to Sinhala), which share one arrangement of
// each 128-character block: the signs before the letters, the nukta, vowel signs and virama,
// the stress marks and the vowel signs for vocalic l.
bool indicMark(char32_t c) {
    if (!inRange(c, 0x0900, 0x0DFF)) return false;
    const char32_t at = c & 0x7F;
    return at <= 0x03 || inRange(at, 0x3A, 0x3C) || inRange(at, 0x3E, 0x4F) || inRange(at, 0x51, 0x57) ||
           inRange(at, 0x62, 0x63);
}

// Non-spacing and enclosing marks (the Indic scripts' spacing vowel signs among them: they too
// belong to the letter before them).
bool combiningMark(char32_t c) {
    return inRange(c, 0x0300, 0x036F) || inRange(c, 0x0483, 0x0489) || inRange(c, 0x0591, 0x05BD) || c == 0x05BF ||
           inRange(c, 0x05C1, 0x05C2) || inRange(c, 0x05C4, 0x05C5) || c == 0x05C7 || inRange(c, 0x0610, 0x061A) ||
           inRange(c, 0x064B, 0x065F) || c == 0x0670 || inRange(c, 0x06D6, 0x06DC) || inRange(c, 0x06DF, 0x06E4) ||
           inRange(c, 0x06E7, 0x06E8) || inRange(c, 0x06EA, 0x06ED) || c == 0x0711 || inRange(c, 0x0730, 0x074A) ||
           inRange(c, 0x07A6, 0x07B0) || inRange(c, 0x07EB, 0x07F3) || inRange(c, 0x08D3, 0x08E1) ||
           inRange(c, 0x08E3, 0x08FF) || indicMark(c) || c == 0x0E31 || inRange(c, 0x0E34, 0x0E3A) ||
           inRange(c, 0x0E47, 0x0E4E) || c == 0x0EB1 || inRange(c, 0x0EB4, 0x0EBC) || inRange(c, 0x0EC8, 0x0ECD) ||
           inRange(c, 0x1AB0, 0x1AFF) || inRange(c, 0x1DC0, 0x1DFF) || inRange(c, 0x20D0, 0x20FF) ||
           inRange(c, 0x2DE0, 0x2DFF) || inRange(c, 0x302A, 0x302D) || inRange(c, 0x3099, 0x309A) || c == 0xFB1E ||
           inRange(c, 0xFE00, 0xFE0F) || inRange(c, 0xFE20, 0xFE2F) || inRange(c, 0xE0100, 0xE01EF);
}

Type asciiType(char32_t c) {
    if (inRange(c, '0', '9')) return Type::EN;
    if (inRange(c, 'A', 'Z') || inRange(c, 'a', 'z')) return Type::L;
    switch (c) {
    case '+': case '-': return Type::ES;
    case '#': case '$': case '%': return Type::ET;
    case ',': case '.': case '/': case ':': return Type::CS;
    case ' ': return Type::WS;
    case 0x09: case 0x0B: case 0x1F: return Type::S;
    case 0x0A: case 0x0D: case 0x1C: case 0x1D: case 0x1E: return Type::B;
    default: return c < 0x20 || c == 0x7F ? Type::BN : Type::ON;
    }
}

Type arabicType(char32_t c) {
    if (inRange(c, 0x0600, 0x0605) || inRange(c, 0x0660, 0x0669) || inRange(c, 0x066B, 0x066C) || c == 0x06DD ||
        c == 0x08E2)
        return Type::AN;
    if (inRange(c, 0x06F0, 0x06F9)) return Type::EN;
    if (inRange(c, 0x0609, 0x060A) || c == 0x066A) return Type::ET;
    if (c == 0x060C) return Type::CS;
    if (inRange(c, 0x060E, 0x060F) || c == 0x06DE || c == 0x06E9) return Type::ON;
    return Type::AL;
}

Type typeOf(char32_t c) {
    if (c < 0x80) return asciiType(c);
    if (combiningMark(c)) return Type::NSM;
    if (c < 0xA0) return c == 0x85 ? Type::B : Type::BN;
    if (c < 0x0300) {
        if (c == 0xA0) return Type::CS;
        if (inRange(c, 0xA2, 0xA5) || c == 0xB0 || c == 0xB1) return Type::ET;
        if (c == 0xB2 || c == 0xB3 || c == 0xB9) return Type::EN;
        if (c == 0xAA || c == 0xB5 || c == 0xBA) return Type::L;
        if (c < 0xC0 || c == 0xD7 || c == 0xF7) return Type::ON;
        return Type::L;
    }
    if (inRange(c, 0x0590, 0x05FF) || inRange(c, 0x07C0, 0x085F)) return Type::R;
    if (inRange(c, 0x0600, 0x07BF) || inRange(c, 0x0860, 0x08FF)) return arabicType(c);
    if (inRange(c, 0x2000, 0x200A) || c == 0x2028 || c == 0x205F || c == 0x3000) return Type::WS;
    if (c == 0x200F) return Type::R;
    if (c == 0x200E) return Type::L;
    if (inRange(c, 0x200B, 0x200D) || inRange(c, 0x202A, 0x202E) || inRange(c, 0x2060, 0x206F) || c == 0xFEFF ||
        inRange(c, 0xE0000, 0xE007F))
        return Type::BN;
    if (c == 0x2029) return Type::B;
    if (c == 0x202F || c == 0x2044 || c == 0xFE50 || c == 0xFE52 || c == 0xFE55 || c == 0xFF0C || c == 0xFF0E ||
        c == 0xFF0F || c == 0xFF1A)
        return Type::CS;
    if (c == 0x2070 || inRange(c, 0x2074, 0x2079) || inRange(c, 0x2080, 0x2089) || inRange(c, 0xFF10, 0xFF19))
        return Type::EN;
    if (c == 0x207A || c == 0x207B || c == 0x208A || c == 0x208B || c == 0x2212 || c == 0xFB29 || c == 0xFF0B ||
        c == 0xFF0D)
        return Type::ES;
    if (inRange(c, 0x2030, 0x2034) || inRange(c, 0x20A0, 0x20CF) || c == 0x2213 || inRange(c, 0xFF03, 0xFF05) ||
        inRange(c, 0xFFE0, 0xFFE1) || inRange(c, 0xFFE5, 0xFFE6))
        return Type::ET;
    // Punctuation, symbols, arrows, box drawing, CJK punctuation and radicals, emoji.
    if (inRange(c, 0x2010, 0x2BFF) || inRange(c, 0x2E00, 0x2FFF) || inRange(c, 0x3001, 0x3004) ||
        inRange(c, 0x3008, 0x3020) || c == 0x3030 || inRange(c, 0x3036, 0x3037) || inRange(c, 0x303D, 0x303F) ||
        inRange(c, 0x309B, 0x309C) || c == 0x30A0 || c == 0x30FB || inRange(c, 0x4DC0, 0x4DFF) ||
        inRange(c, 0xFE10, 0xFE1F) || inRange(c, 0xFE30, 0xFE6F) || inRange(c, 0xFF01, 0xFF20) ||
        inRange(c, 0xFF3B, 0xFF40) || inRange(c, 0xFF5B, 0xFF65) || inRange(c, 0xFFE2, 0xFFFD) ||
        (inRange(c, 0x1F000, 0x1FAFF) && !inRange(c, 0x1F110, 0x1F1FF)))
        return Type::ON;
    if (c == 0xFB1D || inRange(c, 0xFB1F, 0xFB4F) || inRange(c, 0x10800, 0x10FFF) || inRange(c, 0x1E800, 0x1EDFF) ||
        inRange(c, 0x1EF00, 0x1EFFF))
        return Type::R;
    if (inRange(c, 0xFB50, 0xFDFF) || inRange(c, 0xFE70, 0xFEFE) || inRange(c, 0x1EE00, 0x1EEFF)) return Type::AL;
    return Type::L;
}

bool strongOrNumber(Type t) { return t == Type::L || t == Type::R || t == Type::EN || t == Type::AN; }
bool neutral(Type t) { return t == Type::B || t == Type::S || t == Type::WS || t == Type::ON; }
// For the neutrals between them, numbers count as right-to-left text.
Type directionOf(Type t) { return t == Type::L ? Type::L : Type::R; }

}  // namespace

std::vector<std::uint8_t> bidiLevels(std::u32string_view text) {
    const std::size_t n = text.size();
    std::vector<Type> types(n);
    bool anyRightToLeft = false;
    for (std::size_t i = 0; i < n; ++i) {
        types[i] = typeOf(text[i]);
        anyRightToLeft = anyRightToLeft || types[i] == Type::R || types[i] == Type::AL || types[i] == Type::AN;
    }
    std::vector<std::uint8_t> levels(n, 0);
    if (!anyRightToLeft) return levels;  // all of it left to right, as almost every text
    std::uint8_t paragraph = 0;
    for (Type t : types)
        if (t == Type::L || t == Type::R || t == Type::AL) {
            paragraph = t == Type::L ? 0 : 1;
            break;
        }
    const Type edge = paragraph ? Type::R : Type::L;  // sor and eor: no embeddings, one level
    // W1: a mark (and what the algorithm removes: joiners, controls) is of the type before it.
    for (std::size_t i = 0; i < n; ++i)
        if (types[i] == Type::NSM || types[i] == Type::BN) types[i] = i == 0 ? edge : types[i - 1];
    // W2, W3: European digits after Arabic letters are Arabic numbers; Arabic letters are R.
    Type strong = edge;
    for (Type& t : types) {
        if (t == Type::L || t == Type::R || t == Type::AL) strong = t;
        else if (t == Type::EN && strong == Type::AL) t = Type::AN;
    }
    for (Type& t : types)
        if (t == Type::AL) t = Type::R;
    // W4: one separator between two numbers of a kind joins them.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const Type before = types[i - 1], after = types[i + 1];
        if (types[i] == Type::ES && before == Type::EN && after == Type::EN) types[i] = Type::EN;
        else if (types[i] == Type::CS && before == after && (before == Type::EN || before == Type::AN)) types[i] = before;
    }
    // W5: terminators (currency, percent) next to European digits are digits.
    for (std::size_t i = 0; i < n;) {
        if (types[i] != Type::ET) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < n && types[end] == Type::ET) ++end;
        if ((i > 0 && types[i - 1] == Type::EN) || (end < n && types[end] == Type::EN))
            std::fill(types.begin() + static_cast<std::ptrdiff_t>(i), types.begin() + static_cast<std::ptrdiff_t>(end), Type::EN);
        i = end;
    }
    // W6, W7: the other separators are neutral; digits after left-to-right text are of it.
    strong = edge;
    for (Type& t : types) {
        if (t == Type::ES || t == Type::ET || t == Type::CS) t = Type::ON;
        if (t == Type::L || t == Type::R) strong = t;
        else if (t == Type::EN && strong == Type::L) t = Type::L;
    }
    // N1, N2: neutrals between text of one direction are of it, else of the line's.
    for (std::size_t i = 0; i < n;) {
        if (!neutral(types[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < n && neutral(types[end])) ++end;
        const Type before = i == 0 ? edge : directionOf(types[i - 1]);
        const Type after = end == n ? edge : directionOf(types[end]);
        const Type resolved = before == after ? before : edge;
        std::fill(types.begin() + static_cast<std::ptrdiff_t>(i), types.begin() + static_cast<std::ptrdiff_t>(end), resolved);
        i = end;
    }
    // I1, I2.
    for (std::size_t i = 0; i < n; ++i) {
        const Type t = types[i];
        if (!strongOrNumber(t)) continue;
        if (paragraph == 0) levels[i] = t == Type::R ? 1 : t == Type::L ? 0 : 2;
        else levels[i] = t == Type::L || t == Type::EN || t == Type::AN ? 2 : 1;
    }
    // L1: white space at the end of the line is at the line's level.
    for (std::size_t i = n; i > 0; --i) {
        const Type original = typeOf(text[i - 1]);
        if (original != Type::WS && original != Type::S && original != Type::B && original != Type::BN) break;
        levels[i - 1] = paragraph;
    }
    return levels;
}

void orderForDrawing(std::vector<BidiRun>& runs) {
    if (runs.empty()) return;
    std::uint8_t highest = 0, lowestOdd = 255;
    for (const BidiRun& r : runs) {
        highest = std::max(highest, r.level);
        if (r.rightToLeft()) lowestOdd = std::min(lowestOdd, r.level);
    }
    for (int level = highest; level >= lowestOdd && level > 0; --level)
        for (auto it = runs.begin(); it != runs.end();) {
            if (it->level < level) {
                ++it;
                continue;
            }
            auto end = std::find_if(it, runs.end(), [level](const BidiRun& r) { return r.level < level; });
            std::reverse(it, end);
            it = end;
        }
}

char32_t mirroredForRightToLeft(char32_t c) {
    static constexpr char32_t kPairs[][2] = {{'(', ')'}, {'[', ']'}, {'{', '}'}, {'<', '>'},
                                             {0xAB, 0xBB}, {0x2039, 0x203A}, {0x2264, 0x2265}};
    for (const auto& p : kPairs) {
        if (c == p[0]) return p[1];
        if (c == p[1]) return p[0];
    }
    return c;
}

bool joinsPrevious(char32_t c) {
    return combiningMark(c) || c == 0x200C || c == 0x200D || inRange(c, 0x1160, 0x11FF) ||
           inRange(c, 0x1F3FB, 0x1F3FF) || inRange(c, 0xE0020, 0xE007F);
}

bool hiddenWithoutGlyph(char32_t c) {
    return c == 0x00AD || inRange(c, 0x200B, 0x200F) || inRange(c, 0x2060, 0x2064) || c == 0xFEFF ||
           inRange(c, 0xFE00, 0xFE0F) || inRange(c, 0xE0000, 0xE0FFF);
}

}  // namespace zentrove
