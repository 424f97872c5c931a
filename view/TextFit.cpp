/*
 * Draws text so that it stays within its box, by wrapping it or by choosing a smaller font. A draw
 * takes the canvas's current font, looks up or works out a fit for that font, text, box and flags,
 * and puts the font back afterwards. Shrinking needs the font's face and size, so a font has to be
 * remembered before its texts are first drawn; otherwise they are only wrapped. Fits and faces are
 * keyed by font address, so they must be forgotten when the fonts are replaced.
 */
#include "view/TextFit.h"

#include <algorithm>

namespace zentrove {
namespace {

// Gives at least one line, and an empty last one after a trailing break. The views point into the
// caller's text, which must outlive them.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (true) {
        const std::size_t nl = text.find('\n');
        lines.push_back(text.substr(0, nl));
        if (nl == std::string_view::npos) return lines;
        text.remove_prefix(nl + 1);
    }
}

// Whether the text's lines are as narrow as the box, and as many as it has room for; a one-line
// text's height is the box's concern.
bool fits(const Font& font, std::string_view text, const Rect& box, unsigned flags) {
    if (flags & kOneLine) return font.textWidth(text) <= box.width();
    const std::vector<std::string_view> lines = linesOf(text);
    // Three lines of 20 pixels need 60 and fail in a box of 50; a single line is not checked for
    // height.
    if (lines.size() > 1 && static_cast<int>(lines.size()) * font.height() > box.height()) return false;
    return std::all_of(lines.begin(), lines.end(), [&](std::string_view l) { return font.textWidth(l) <= box.width(); });
}

}  // namespace

// Fills each line greedily, word by word. If a line holds ten equally wide characters, "the quick
// brown" becomes "the quick" and "brown".
std::string wrapped(const Font& font, std::string_view text, int width) {
    std::string out, line;
    auto fits = [&](std::string_view s) { return font.textWidth(s) <= width; };
    auto flush = [&] {
        out += line;
        line.clear();
    };
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '\n') {
            flush();
            out += '\n';
            ++at;
            continue;
        }
        std::size_t end = text.find_first_of(" \n", at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view word = text.substr(at, end - at);
        // Consumes the space but leaves a line break in place for the next turn to copy. Of two
        // spaces in a row, the second yields an empty word, which keeps both within a line.
        at = end < text.size() && text[end] == ' ' ? end + 1 : end;
        const std::string joined = line.empty() ? std::string(word) : line + " " + std::string(word);
        if (fits(joined)) {
            line = joined;
            continue;
        }
        if (!line.empty()) {
            flush();
            out += '\n';
        }
        // A word wider than a line goes in pieces, cut between characters.
        while (!fits(word)) {
            std::size_t cut = 1;
            for (std::size_t next = 1; next <= word.size(); ++next) {
                // A continuation byte belongs to the character before it, so no cut is tried
                // there.
                if (next < word.size() && (static_cast<unsigned char>(word[next]) & 0xC0) == 0x80) continue;
                if (!fits(word.substr(0, next))) break;
                cut = next;
            }
            out += std::string(word.substr(0, cut)) + '\n';
            word.remove_prefix(cut);
        }
        // What remains fits, and stays open for the words that follow.
        line = word;
    }
    flush();
    return out;
}

void TextFitter::remember(const std::shared_ptr<const Font>& font, const std::string& face, int pixels) {
    if (font) faces_[font.get()] = {face, pixels};
}

void TextFitter::forget() {
    // All three go together: fits_ holds pointers to fonts owned by sizes_, and a new font at an
    // old address would otherwise find stale entries.
    faces_.clear();
    sizes_.clear();
    fits_.clear();
}

const Font* TextFitter::sized(const Face& face, int pixels) {
    auto& font = sizes_[{face.name, pixels}];
    // A failed creation leaves the entry empty, so it is tried again at the next request.
    if (!font) font = fonts_.create(face.name, pixels);
    return font.get();
}

void TextFitter::draw(Canvas& dc, std::string_view text, const Rect& box, unsigned flags) {
    const Font* font = dc.font();
    if (font == nullptr) {
        dc.drawText(text, box, flags);
        return;
    }
    const Fitted& f = fitted(*font, text, box, flags);
    dc.selectFont(f.font);
    dc.drawText(f.text, f.box, f.flags);
    dc.selectFont(font);
}

// Every frame draws the same texts in the same boxes: a text's fit is found once.
const TextFitter::Fitted& TextFitter::fitted(const Font& font, std::string_view text, const Rect& box, unsigned flags) {
    // The address, box and flags have a fixed length and come before the text, so two different
    // requests cannot share a key. The box's position counts too, because the stored box is
    // absolute.
    std::string key(reinterpret_cast<const char*>(&font), sizeof &font);
    for (const int v : {box.left, box.top, box.right, box.bottom, static_cast<int>(flags)})
        key.append(reinterpret_cast<const char*>(&v), sizeof v);
    key.append(text);
    if (const auto found = fits_.find(key); found != fits_.end()) return found->second;
    constexpr std::size_t kMostKept = 512;  // texts with values change; the screen's stay
    // Ends the life of every Fitted handed out before; draw is done with its reference before it
    // asks again.
    if (fits_.size() >= kMostKept) fits_.clear();
    Fitted& f = fits_[key];
    f = {std::string(text), &font, box, flags};
    if (fits(font, text, box, flags)) return f;
    const auto face = faces_.find(&font);
    // An unremembered font gets 0, which skips the loop below and leaves wrapping in its own size.
    const int pixels = face != faces_.end() ? face->second.pixels : 0;
    const unsigned lines = flags & ~(kOneLine | kAlignMiddle | kAlignBottom);
    f.text.clear();
    // For 20 pixels this tries 20 down to 12. At each size the text unwrapped is preferred to the
    // text wrapped, but a wrap that fits at a larger size wins over anything smaller. If nothing
    // fits, the last size tried and its wrap are kept.
    for (int size = pixels; size >= pixels * 3 / 5 && size > 0; --size) {
        const Font* smaller = size == pixels ? &font : sized(face->second, size);
        if (smaller == nullptr) break;
        f.font = smaller;
        if (size != pixels && fits(*smaller, text, box, flags)) {
            f.text = text;
            return f;
        }
        f.text = wrapped(*smaller, text, box.width());
        if (fits(*smaller, f.text, box, lines)) break;
    }
    if (f.text.empty()) f.text = wrapped(*f.font, text, box.width());
    // Without a break the text is still one line, so the original flags and box can align it.
    if ((flags & kOneLine) && f.text.find('\n') == std::string::npos) return f;
    // Wrapped lines stand where the one line would: in the middle of the box, or at its bottom.
    const int height = static_cast<int>(linesOf(f.text).size()) * f.font->height();
    if (flags & kOneLine) {
        // Two lines of 20 pixels in a box 60 high start 10 below its top.
        if (flags & kAlignMiddle) f.box.top = box.top + (box.height() - height) / 2;
        else if (flags & kAlignBottom) f.box.top = box.bottom - height;
    }
    f.flags = lines;
    return f;
}

}  // namespace zentrove
