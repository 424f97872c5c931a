#pragma once
// The order in which a line's characters are drawn, left to right, when some of them are of a
// script written right to left (Hebrew, Arabic, ...): Unicode's bidirectional algorithm without
// the explicit embeddings, overrides and isolates (the texts the screen draws have none: names
// are stripped of them) and without bracket pairs. A line's own direction is that of its first
// strong character, so that a Hebrew name with a number reads as a Hebrew reader writes it; the
// line is still placed in its box as the flags say.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zentrove {

// The embedding level of each character: even left to right, odd right to left.
std::vector<std::uint8_t> bidiLevels(std::u32string_view text);

// A stretch of characters [begin, end) of one level.
struct BidiRun {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::uint8_t level = 0;
    bool rightToLeft() const { return (level & 1) != 0; }
};

// Runs in logical order to the order they are drawn in, left to right (the reversal of every
// stretch at or above each odd level, from the highest down).
void orderForDrawing(std::vector<BidiRun>& runs);

// The character drawn for `c` in a right-to-left run: the mirrored bracket or sign, or `c`.
char32_t mirroredForRightToLeft(char32_t c);

// Combining marks, joiners and variation selectors: drawn with the character before them, in
// the same face.
bool joinsPrevious(char32_t c);

// Joiners, variation selectors, direction marks and the like: where a face has no glyph for
// one, it is not drawn (nor does it ask for a face of its own).
bool hiddenWithoutGlyph(char32_t c);

}  // namespace zentrove
