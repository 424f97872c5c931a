#pragma once
// Texts in the boxes of a layout drawn for English. A text (a translation, mostly) that does not
// fit its box is wrapped between words, or between characters in a script without spaces; where
// that does not fit either, it is drawn a size smaller, down to three fifths of its size.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/Canvas.h"
#include "platform/Font.h"

namespace zentrove {

// `text` with line breaks where it would pass `width` in `font`: between words, or inside a word
// (a path, a sentence without spaces) too long for a line. Its own line breaks stay.
std::string wrapped(const Font& font, std::string_view text, int width);

class TextFitter {
public:
    explicit TextFitter(FontSource& fonts) : fonts_(fonts) {}

    // A font of the view's, by the face and size it was made of; smaller ones are made of those.
    void remember(const std::shared_ptr<const Font>& font, const std::string& face, int pixels);
    void forget();

    // As Canvas::drawText, in the canvas's font where the text fits the box as it is.
    void draw(Canvas& dc, std::string_view text, const Rect& box, unsigned flags);

private:
    struct Face {
        std::string name;
        int pixels = 0;
    };
    // How a text is drawn in a box: as it is, wrapped, or smaller.
    struct Fitted {
        std::string text;
        const Font* font = nullptr;
        Rect box;
        unsigned flags = 0;
    };
    const Fitted& fitted(const Font& font, std::string_view text, const Rect& box, unsigned flags);
    const Font* sized(const Face& face, int pixels);

    FontSource& fonts_;
    std::map<const Font*, Face> faces_;
    std::map<std::pair<std::string, int>, std::shared_ptr<const Font>> sizes_;
    std::unordered_map<std::string, Fitted> fits_;
};

}  // namespace zentrove
