#include "platform/FaceFont.h"

#include <algorithm>

#include "platform/Bidi.h"
#include "platform/Utf8.h"

namespace zentrove {
namespace {

// Latin, Greek and Cyrillic letters, digits, punctuation and common symbols, as the screen drew
// them before text was shaped: with no marks to place and no letters to join, their shaping
// (without kerning and ligatures, which they were drawn without) is each character's glyph after
// the one before. So they are drawn without asking a shaper, which the English screen then never
// loads.
bool drawnGlyphAfterGlyph(char32_t c) {
    return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0x2FF && c != 0xAD) || (c >= 0x370 && c <= 0x482) ||
           (c >= 0x48A && c <= 0x52F) || (c >= 0x1E00 && c <= 0x1FFF) || (c >= 0x2010 && c <= 0x2027) ||
           (c >= 0x2030 && c <= 0x205E) || (c >= 0x20A0 && c <= 0x20CF) || (c >= 0x2100 && c <= 0x214F) ||
           (c >= 0x2190 && c <= 0x23FF) || (c >= 0x2500 && c <= 0x25FF);
}

}  // namespace

const GlyphImage& GlyphCache::get(std::uint32_t id, const Render& render) const {
    if (const auto found = slots_.find(id); found != slots_.end()) return found->second.image;
    // A bound on what a user's names can make us keep; past it, the missing glyph.
    constexpr std::size_t kMostKept = 4096;
    if (slots_.size() >= kMostKept && id != 0) return get(0, render);
    Slot& slot = slots_[id];
    render(id, slot.image, slot.coverage, slot.colors);
    slot.image.coverage = slot.coverage.empty() ? nullptr : slot.coverage.data();
    slot.image.colors = slot.colors.empty() || slot.image.coverage == nullptr ? nullptr : slot.colors.data();
    return slot.image;
}

FaceFont::FaceFont(std::unique_ptr<FontFace> main, FindFace find) : find_(std::move(find)) {
    faces_.push_back(std::move(main));
}

std::size_t FaceFont::faceFor(char32_t c) const {
    if (faces_.front()->glyphIndex(c) != 0) return 0;
    if (const auto found = faceOf_.find(c); found != faceOf_.end()) return found->second;
    std::size_t chosen = 0;
    for (std::size_t i = 1; i < faces_.size() && chosen == 0; ++i)
        if (faces_[i]->glyphIndex(c) != 0) chosen = i;
    if (chosen == 0 && find_ && !hiddenWithoutGlyph(c) && c >= 0x20) {
        if (std::unique_ptr<FontFace> face = find_(c); face != nullptr && face->glyphIndex(c) != 0) {
            chosen = faces_.size();
            for (std::size_t i = 0; i < faces_.size(); ++i)
                if (faces_[i]->key() == face->key()) chosen = i;
            if (chosen == faces_.size()) faces_.push_back(std::move(face));
        }
    }
    // Characters without a face are remembered too: the system is not asked again.
    constexpr std::size_t kMostRemembered = 16384;
    if (faceOf_.size() >= kMostRemembered) faceOf_.clear();
    faceOf_[c] = chosen;
    return chosen;
}

const GlyphImage& FaceFont::glyph(char32_t c) const {
    const FontFace& face = *faces_[faceFor(c)];
    return face.image(face.glyphIndex(c));
}

bool FaceFont::hasGlyph(char32_t c) const { return faces_[faceFor(c)]->glyphIndex(c) != 0; }

void FaceFont::layOut(std::string_view line, TextLine& out) const {
    if (const auto found = lines_.find(std::string(line)); found != lines_.end()) {
        out = found->second;
        return;
    }
    text_.clear();
    for (std::size_t i = 0; i < line.size();) {
        const char32_t c = nextCodePoint(line, i);
        if (c != '\r' && c != '\n') text_ += c;
    }
    shapeLine(text_, out);
    constexpr std::size_t kMostLines = 512;
    if (lines_.size() >= kMostLines) lines_.clear();
    lines_.emplace(line, out);
}

void FaceFont::shapeLine(std::u32string_view text, TextLine& out) const {
    out.glyphs.clear();
    out.width = 0;
    const std::vector<std::uint8_t> levels = bidiLevels(text);
    // Runs of one level and one face; a mark stays with its letter's face where that has it.
    std::vector<BidiRun> runs;
    std::vector<std::size_t> runFace;
    std::size_t previous = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        const bool follows = i > 0 && (joinsPrevious(c) || hiddenWithoutGlyph(c)) &&
                             (faces_[previous]->glyphIndex(c) != 0 || hiddenWithoutGlyph(c));
        const std::size_t face = follows ? previous : faceFor(c);
        if (runs.empty() || runs.back().level != levels[i] || runFace.back() != face) {
            runs.push_back({i, i, levels[i]});
            runFace.push_back(face);
        }
        runs.back().end = i + 1;
        previous = face;
    }
    // Reordered, each run carries its own number in `begin`, to find its text and face.
    std::vector<BidiRun> drawn = runs;
    for (std::size_t r = 0; r < drawn.size(); ++r) drawn[r].begin = r;
    orderForDrawing(drawn);
    int x = 0;
    for (const BidiRun& d : drawn) {
        const BidiRun& run = runs[d.begin];
        const FontFace& face = *faces_[runFace[d.begin]];
        const std::u32string_view chars = text.substr(run.begin, run.end - run.begin);
        if (!run.rightToLeft() && std::all_of(chars.begin(), chars.end(), drawnGlyphAfterGlyph)) {
            shaped_.clear();
            for (char32_t c : chars) {
                const std::uint32_t id = face.glyphIndex(c);
                shaped_.push_back({id, face.image(id).advance, 0, 0});
            }
        } else {
            face.shape(chars, run.rightToLeft(), shaped_);
        }
        for (const FontFace::Glyph& g : shaped_) {
            out.glyphs.push_back({&face.image(g.id), x + g.dx, g.rise});
            x += g.advance;
        }
    }
    out.width = x;
}

}  // namespace zentrove
