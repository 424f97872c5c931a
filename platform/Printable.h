#pragma once
// Text from outside (device names, file names, fields of a file, another process's name) as it
// may be printed to a terminal: every control character (C0, DEL, and C1, among them the CSI
// that starts an escape sequence), every bidirectional mark, embedding, override or isolate
// (U+061C, U+200E/200F, U+202A..202E, U+2066..2069), the line and paragraph separators
// (U+2028/2029) and every byte that is not part of valid UTF-8 becomes '?'.
#include <string>
#include <string_view>

namespace zentrove {

std::string printable(std::string_view text);

}  // namespace zentrove
