// Fonts on Linux: fontconfig finds the faces (the main one by its name, a fallback by the
// character it must have), FreeType renders their glyphs, HarfBuzz shapes the text.
#include "platform/FontSource.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/FaceFont.h"
#include "platform/Messages.h"

namespace zentrove {
namespace {

// Holds one FreeType instance for every face opened from it. A failed start leaves `lib` null,
// which create() tests before it opens anything.
struct FtLibrary {
    FT_Library lib = nullptr;
    FtLibrary() {
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    }
    ~FtLibrary() {
        if (lib != nullptr) FT_Done_FreeType(lib);
    }
};

// Where a face lies on disk. An empty path means no face was found; the index picks one face
// inside a collection file.
struct FaceFile {
    std::string path;
    int index = 0;
};

// fontconfig's best match for a pattern, where `accept` takes it.
template <typename Accept>
FaceFile matchFace(FcPattern* pattern, Accept accept) {
    // Takes over `pattern`: it is destroyed on every way out, so callers must not touch it
    // afterwards. A refused or missing match comes back as an empty path.
    FaceFile found;
    // Both substitutions have to run before FcFontMatch: they add the user's configured aliases
    // and fill in the properties the pattern leaves open.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match != nullptr) {
        FcChar8* file = nullptr;
        int index = 0;
        if (accept(match) && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
            // The string belongs to `match`, so it is copied before the match is destroyed.
            found.path = reinterpret_cast<const char*>(file);
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) found.index = index;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
}

// The face of a family; with `exact`, only one of that very family, not what fontconfig would
// put in its place.
FaceFile resolveFace(const std::string& family, bool exact) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (pattern == nullptr) return {};
    return matchFace(pattern, [&](FcPattern* match) {
        if (!exact) return true;
        FcChar8* name = nullptr;
        // A font may list several family names, for instance one per language; the loop tries each
        // until fontconfig has no more, ignoring case.
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
            if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0) return true;
        return false;
    });
}

// A face of the system's that has a glyph for `c`, as close to `family` as fontconfig finds.
FaceFile faceWith(const std::string& family, char32_t c) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (pattern == nullptr) return {};
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, c);
    // The pattern keeps its own hold on the set, so ours can be let go at once.
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcCharSetDestroy(wanted);
    return matchFace(pattern, [c](FcPattern* match) {
        FcCharSet* has = nullptr;
        // fontconfig answers with the nearest font even if none has the character, so the match is
        // checked before it is taken.
        return FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, c);
    });
}

// From 1/64 pixel to whole pixels, halves upwards: 95 gives 127 >> 6 = 1, 96 gives 128 >> 6 = 2,
// and -64 gives -32 >> 6 = -1.
int rounded26_6(hb_position_t v) { return (v + 32) >> 6; }

// Scripts whose text was drawn glyph after glyph before text was shaped: shaped without kerning
// and ligatures, they keep their glyphs and places.
bool drawnAsBefore(hb_script_t script) {
    return script == HB_SCRIPT_LATIN || script == HB_SCRIPT_GREEK || script == HB_SCRIPT_CYRILLIC ||
           script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

// One face at one pixel size. FreeType gives the pixels and hinted advances, HarfBuzz the choice
// and placing of glyphs; shape() calls image() for each glyph, so shaping also renders what is not
// yet cached. The object owns `face`, and shares the library it came from.
class FreeTypeFace final : public FontFace {
public:
    FreeTypeFace(std::shared_ptr<FtLibrary> lib, FT_Face face, FaceFile file, int pixelSize)
        : lib_(std::move(lib)), face_(face), file_(std::move(file)), pixelSize_(pixelSize) {
        // A face of bitmaps alone (colour emoji) has fixed sizes: the nearest one, scaled.
        if (!FT_IS_SCALABLE(face_) && face_->num_fixed_sizes > 0) {
            // Sizes are in 1/64 pixel, and on a tie the earlier one stays. Asked for 32 with sizes
            // 20 and 109, the distances are 12 and 77, so 20 is taken and scale_ becomes 32 / 20 =
            // 1.6.
            int best = 0;
            for (int i = 1; i < face_->num_fixed_sizes; ++i)
                if (std::abs(face_->available_sizes[i].y_ppem / 64 - pixelSize) <
                    std::abs(face_->available_sizes[best].y_ppem / 64 - pixelSize))
                    best = i;
            FT_Select_Size(face_, best);
            const double ppem = static_cast<double>(face_->available_sizes[best].y_ppem) / 64.0;
            scale_ = ppem > 0 ? pixelSize / ppem : 1.0;
        } else {
            FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixelSize));
        }
        // Windows takes a font's cell from the OS/2 table's win metrics.
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
        // A face without outlines may give no units per em; 2048 then keeps the divisions below
        // from dividing by zero.
        const double em = face_->units_per_EM > 0 ? face_->units_per_EM : 2048;
        // FreeType marks an absent OS/2 table with version 0xFFFF. Rounding goes up so that the
        // cell is not cut short: a win ascent of 1901 at 13 pixels and 2048 units is 12.07, so 13.
        if (os2 != nullptr && os2->version != 0xFFFF) {
            ascent_ = static_cast<int>(std::ceil(os2->usWinAscent * pixelSize / em));
            descent_ = static_cast<int>(std::ceil(os2->usWinDescent * pixelSize / em));
        } else {
            // Here the metrics are already in 1/64 pixel and are rounded up by adding 63: 769
            // becomes 832 >> 6 = 13. FreeType's descender is negative below the baseline, hence
            // the sign change.
            ascent_ = static_cast<int>((face_->size->metrics.ascender + 63) >> 6);
            descent_ = static_cast<int>((-face_->size->metrics.descender + 63) >> 6);
        }
    }
    ~FreeTypeFace() override {
        // The order matters: HarfBuzz's objects and the face go here, while lib_ is released only
        // after this body, so the library is still there for FT_Done_Face.
        if (buffer_ != nullptr) hb_buffer_destroy(buffer_);
        if (font_ != nullptr) hb_font_destroy(font_);
        FT_Done_Face(face_);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    int ascent() const override { return ascent_; }
    int descent() const override { return descent_; }
    // The pixel size is not part of the key: the same face at two sizes has the same one.
    std::string key() const override { return file_.path + "#" + std::to_string(file_.index); }
    // FreeType returns 0, the missing glyph, where the face has nothing for the character.
    std::uint32_t glyphIndex(char32_t c) const override { return FT_Get_Char_Index(face_, c); }

    const GlyphImage& image(std::uint32_t id) const override {
        return glyphs_.get(id, [this](std::uint32_t g, GlyphImage& image, std::vector<std::uint8_t>& coverage,
                                      std::vector<std::uint32_t>& colors) { render(g, image, coverage, colors); });
    }

    void shape(std::u32string_view text, bool rightToLeft, std::vector<Glyph>& out) const override {
        out.clear();
        if (!shaper()) {
            // Without HarfBuzz's view of the file: glyph after glyph.
            for (std::size_t i = 0; i < text.size(); ++i) {
                // Glyphs are put out from left to right, so right-to-left text is read from its
                // end: of three characters, the first one out is text[2].
                const std::uint32_t id = glyphIndex(text[rightToLeft ? text.size() - 1 - i : i]);
                out.push_back({id, image(id).advance, 0, 0});
            }
            return;
        }
        // The buffer is reused and still holds the last run's glyphs, direction and script; all
        // must go before new text is added.
        hb_buffer_clear_contents(buffer_);
        hb_buffer_add_utf32(buffer_, reinterpret_cast<const std::uint32_t*>(text.data()), static_cast<int>(text.size()), 0,
                            static_cast<int>(text.size()));
        hb_buffer_set_direction(buffer_, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        // Fills in only what is still unset, so the direction given above stands. The script comes
        // from the first character that has one of its own, and decides for the whole run.
        hb_buffer_guess_segment_properties(buffer_);
        // Value 0 turns a feature off, and the range 0 to ~0u covers the whole run.
        static const hb_feature_t kPlain[] = {{HB_TAG('k', 'e', 'r', 'n'), 0, 0, ~0u},
                                              {HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u},
                                              {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u}};
        const bool plain = drawnAsBefore(hb_buffer_get_script(buffer_));
        hb_shape(font_, buffer_, plain ? kPlain : nullptr, plain ? 3 : 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer_, nullptr);
        for (unsigned i = 0; i < count; ++i) {
            const std::uint32_t id = info[i].codepoint;
            // The advance is the rendered glyph's, as hinting rounds it, unless shaping moved it
            // (a mark set on its letter, cursive joining): then shaping's change is added.
            const hb_position_t nominal = hb_font_get_glyph_h_advance(font_, id);
            // With a hinted advance of 7 and a nominal 460, a shaped 460 leaves 7, while a shaped
            // 396 adds rounded26_6(-64) = -1 and gives 6.
            int advance = image(id).advance;
            // Zero is handled apart because the difference would not cancel exactly: hinted 7 and
            // nominal 500 would give 7 - 8 = -1 and pull the next glyph back.
            if (pos[i].x_advance == 0) advance = 0;
            else if (pos[i].x_advance != nominal) advance += rounded26_6(pos[i].x_advance - nominal);
            out.push_back({id, advance, rounded26_6(pos[i].x_offset), rounded26_6(pos[i].y_offset)});
        }
    }

private:
    // HarfBuzz's font over the same file, made when text is first shaped.
    bool shaper() const {
        if (font_ != nullptr) return true;
        if (triedShaper_) return false;
        // Set before the attempt, so a file HarfBuzz cannot open is tried once and shape() then
        // stays with its simple path.
        triedShaper_ = true;
        hb_blob_t* blob = hb_blob_create_from_file_or_fail(file_.path.c_str());
        if (blob == nullptr) return false;
        hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(file_.index));
        // The face holds its own reference to the blob, as the font below does to the face;
        // dropping ours leaves font_ as the one owner.
        hb_blob_destroy(blob);
        font_ = hb_font_create(face);
        hb_face_destroy(face);
        // 64 units to the pixel, the unit rounded26_6() expects: at 13 pixels an em is 832 units.
        hb_font_set_scale(font_, pixelSize_ * 64, pixelSize_ * 64);
        buffer_ = hb_buffer_create();
        return true;
    }

    void render(std::uint32_t id, GlyphImage& image, std::vector<std::uint8_t>& coverage,
                std::vector<std::uint32_t>& colors) const {
        const bool color = FT_HAS_COLOR(face_) && !FT_IS_SCALABLE(face_);
        // On failure `image` is left as it was handed in.
        if (FT_Load_Glyph(face_, id, FT_LOAD_RENDER | (color ? FT_LOAD_COLOR : FT_LOAD_TARGET_NORMAL)) != 0) return;
        const FT_GlyphSlot g = face_->glyph;
        // Set before the size check, because a space has an advance but no pixels. scale_ is 1
        // unless the face has fixed sizes: at 16 pixels from a size of 109, an advance of 136
        // becomes 20.
        image.advance = static_cast<int>(std::lround(static_cast<double>(g->advance.x) / 64.0 * scale_));
        image.left = g->bitmap_left;
        image.top = g->bitmap_top;
        const auto w = static_cast<int>(g->bitmap.width), rows = static_cast<int>(g->bitmap.rows);
        if (w <= 0 || rows <= 0) return;
        if (g->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
            scaledColor(g->bitmap, image, coverage, colors);
            return;
        }
        if (g->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
        coverage.resize(static_cast<std::size_t>(w * rows));
        // FreeType's rows are `pitch` bytes apart, which may be more than the width; the copy is
        // packed without gaps.
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < w; ++x) coverage[static_cast<std::size_t>(y * w + x)] = g->bitmap.buffer[y * g->bitmap.pitch + x];
        image.width = w;
        image.rows = rows;
    }

    // A colour bitmap of the face's fixed size to the size asked for: each pixel the mean of
    // the source pixels it covers (premultiplied, as FreeType gives them), its opacity as its
    // coverage.
    void scaledColor(const FT_Bitmap& src, GlyphImage& image, std::vector<std::uint8_t>& coverage,
                     std::vector<std::uint32_t>& colors) const {
        const int sw = static_cast<int>(src.width), sh = static_cast<int>(src.rows);
        // At least one pixel each way, so that a tiny bitmap does not shrink to nothing.
        const int w = std::max(1, static_cast<int>(std::lround(sw * scale_)));
        const int rows = std::max(1, static_cast<int>(std::lround(sh * scale_)));
        coverage.assign(static_cast<std::size_t>(w * rows), 0);
        colors.assign(coverage.size(), 0);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < w; ++x) {
                // The source span of one target pixel. From 136 columns to 20, x = 1 covers 6 up
                // to 13. When enlarging, a span may come out empty (2 columns to 3, x = 0), and
                // the max() makes it one pixel, so `n` is never 0.
                const int x0 = x * sw / w, x1 = std::max(x0 + 1, (x + 1) * sw / w);
                const int y0 = y * sh / rows, y1 = std::max(y0 + 1, (y + 1) * sh / rows);
                long b = 0, gr = 0, r = 0, a = 0;
                for (int sy = y0; sy < y1; ++sy)
                    for (int sx = x0; sx < x1; ++sx) {
                        // Four bytes to a pixel, in the order blue, green, red, alpha.
                        const unsigned char* p = src.buffer + sy * src.pitch + sx * 4;
                        b += p[0], gr += p[1], r += p[2], a += p[3];
                    }
                const long n = static_cast<long>(x1 - x0) * (y1 - y0);
                const long alpha = a / n;
                const auto at = static_cast<std::size_t>(y * w + x);
                coverage[at] = static_cast<std::uint8_t>(alpha);
                // Also keeps `a` from being 0 in the division below.
                if (alpha == 0) continue;
                // Undoes the premultiplying with the sums, so clear pixels thin the coverage
                // without darkening the colour: one opaque red and one clear pixel give alpha 255
                // / 2 = 127 and red 255 * 255 / 255 = 255.
                auto straight = [&](long sum) { return static_cast<std::uint32_t>(std::min(255L, sum * 255 / a)); };
                colors[at] = straight(r) << 16 | straight(gr) << 8 | straight(b);
            }
        // render() set both in the fixed size's pixels; they are scaled like the bitmap, or the
        // glyph would sit off its place.
        image.left = static_cast<int>(std::lround(image.left * scale_));
        image.top = static_cast<int>(std::lround(image.top * scale_));
        image.width = w;
        image.rows = rows;
    }

    std::shared_ptr<FtLibrary> lib_;
    FT_Face face_;
    FaceFile file_;
    int pixelSize_;
    double scale_ = 1.0;
    int ascent_ = 0;
    int descent_ = 0;
    GlyphCache glyphs_;
    mutable bool triedShaper_ = false;
    // Made on demand by const methods. shape() rewrites buffer_ and render() the face's glyph
    // slot, so const does not mean that threads may use one face at the same time.
    mutable hb_font_t* font_ = nullptr;
    mutable hb_buffer_t* buffer_ = nullptr;
};

// Faces that stand in for the screen's faces where the system lacks them, of the closest
// widths: the screen was laid out for these.
std::vector<std::string> facesFor(const std::string& face) {
    // In order of preference, the asked-for face first: "Arial" gives Arial, Liberation Sans,
    // Arimo, DejaVu Sans.
    std::vector<std::string> faces{face};
    if (FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(face.c_str()), reinterpret_cast<const FcChar8*>("Verdana")) == 0)
        faces.push_back("DejaVu Sans");
    if (FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(face.c_str()), reinterpret_cast<const FcChar8*>("Arial")) == 0) {
        faces.push_back("Liberation Sans");
        faces.push_back("Arimo");
    }
    faces.push_back("DejaVu Sans");
    return faces;
}

// What fontconfig answered, kept: the screen asks for one face at several sizes, and each size's
// font for the same fallbacks.
class FaceFiles {
public:
    FaceFile main(const std::string& family, bool exact) {
        // The prefix keeps the two kinds of question apart: "=Arial" may have no answer where
        // "~Arial" has a substitute.
        return kept(main_, (exact ? "=" : "~") + family, [&] { return resolveFace(family, exact); });
    }
    FaceFile with(const std::string& family, char32_t c) {
        return kept(fallbacks_, family + "\n" + std::to_string(c), [&] { return faceWith(family, c); });
    }

private:
    template <typename Find>
    FaceFile kept(std::unordered_map<std::string, FaceFile>& answers, const std::string& question, Find find) {
        // Held during the search too, so lookups through this object run one at a time and a
        // question is not searched twice at once.
        std::lock_guard lock(mutex_);
        // An empty answer is kept as well: a character no font has is not searched for again while
        // the entry lasts.
        if (const auto found = answers.find(question); found != answers.end()) return found->second;
        constexpr std::size_t kMostKept = 4096;
        // Dropping everything bounds the memory at the cost of asking again. Answers are handed
        // out as copies, so none in use is lost.
        if (answers.size() >= kMostKept) answers.clear();
        return answers[question] = find();
    }

    std::mutex mutex_;
    std::unordered_map<std::string, FaceFile> main_, fallbacks_;
};

// Opens the fonts the screen asks for: exact families first, then whatever fontconfig puts in
// their place, with further faces opened only when a character needs one. The library and the kept
// answers are shared with the fonts made, which may therefore outlive this source.
class SystemFontSource final : public FontSource {
public:
    SystemFontSource() : lib_(std::make_shared<FtLibrary>()), files_(std::make_shared<FaceFiles>()) { FcInit(); }

    std::shared_ptr<const Font> create(const std::string& face, int pixelSize) override {
        if (lib_->lib == nullptr) return nullptr;
        std::unique_ptr<FontFace> main;
        // The first family that is both installed and opened by FreeType wins; a file that does
        // not open counts as missing.
        for (const std::string& family : facesFor(face))
            if ((main = open(lib_, files_->main(family, true), pixelSize)) != nullptr) break;
        if (main == nullptr) {
            warnOnce(face);
            // Inexact now, so fontconfig may put another family in place of the name; "sans-serif"
            // is tried if that face does not open either.
            for (const std::string& family : {face, std::string("sans-serif")})
                if ((main = open(lib_, files_->main(family, false), pixelSize)) != nullptr) break;
        }
        if (main == nullptr) return nullptr;
        return std::make_shared<FaceFont>(std::move(main), [lib = lib_, files = files_, face, pixelSize](char32_t c) {
            return open(lib, files->with(face, c), pixelSize);
        });
    }

private:
    static std::unique_ptr<FontFace> open(const std::shared_ptr<FtLibrary>& lib, const FaceFile& file, int pixelSize) {
        FT_Face ft = nullptr;
        if (file.path.empty() || FT_New_Face(lib->lib, file.path.c_str(), file.index, &ft) != 0) return nullptr;
        // From here the new object owns `ft` and closes it in its destructor.
        return std::make_unique<FreeTypeFace>(lib, ft, file, pixelSize);
    }

    void warnOnce(const std::string& face) {
        std::lock_guard lock(mutex_);
        // One warning per source, not per face: only the first face that falls through is named.
        if (warned_) return;
        warned_ = true;
        // TRANSLATORS: %1 is the name of a font ("DejaVu Sans").
        std::fprintf(stderr, "zentrove: %s\n", tr("font \"%1\" could not be loaded; using a fallback face", face).c_str());
    }

    std::shared_ptr<FtLibrary> lib_;
    std::shared_ptr<FaceFiles> files_;
    std::mutex mutex_;
    bool warned_ = false;
};

}  // namespace

std::unique_ptr<FontSource> makeSystemFontSource() { return std::make_unique<SystemFontSource>(); }

}  // namespace zentrove
