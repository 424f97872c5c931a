// Fonts on Windows: GDI makes the face the screen asks for (or the nearest it has) at the em
// size in pixels, and renders each glyph's coverage with GetGlyphOutlineW in 65 gray levels.
// Uniscribe shapes the scripts that need it (Arabic, Hebrew, the Indic scripts, ...); the others
// are drawn glyph after glyph from the face's character map, as they were before text was
// shaped. A character the face lacks is drawn from the first face of a list of the system's
// that has it (kFallbackFaces), opened when text first needs it. Beyond the first plane a
// character is a surrogate pair.
#include <usp10.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "platform/Bidi.h"
#include "platform/FaceFont.h"
#include "platform/FontSource.h"
#include "platform/win32/Wide.h"

namespace zentrove {
namespace {

// Windows' faces by the scripts they cover, then faces of the free fonts that Wine and some
// Windows systems have.
constexpr const wchar_t* kFallbackFaces[] = {
    L"Segoe UI", L"Yu Gothic UI", L"Meiryo UI", L"Meiryo", L"Microsoft YaHei UI", L"Microsoft YaHei",
    L"Malgun Gothic", L"Nirmala UI", L"Mangal", L"Segoe UI Emoji", L"Segoe UI Symbol", L"Arial Unicode MS",
    L"DejaVu Sans", L"Noto Sans", L"Noto Sans CJK JP", L"Noto Sans Devanagari", L"Noto Sans Arabic",
    L"Noto Sans Hebrew", L"Noto Color Emoji",
};

std::wstring utf16(std::u32string_view text) {
    std::wstring out;
    for (char32_t c : text) {
        if (c > 0xFFFF) {
            out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(c);
        }
    }
    return out;
}

class GdiFace final : public FontFace {
public:
    GdiFace(HDC dc, HFONT font) : dc_(dc), font_(font), old_(SelectObject(dc, font)) {
        TEXTMETRICW tm{};
        GetTextMetricsW(dc_, &tm);
        ascent_ = tm.tmAscent;
        descent_ = tm.tmDescent;
        std::array<wchar_t, LF_FACESIZE> name{};
        GetTextFaceW(dc_, static_cast<int>(name.size()), name.data());
        name_ = name.data();
    }
    ~GdiFace() override {
        ScriptFreeCache(&cache_);
        SelectObject(dc_, old_);
        DeleteObject(font_);
        DeleteDC(dc_);
    }
    GdiFace(const GdiFace&) = delete;
    GdiFace& operator=(const GdiFace&) = delete;

    const std::wstring& name() const { return name_; }
    int ascent() const override { return ascent_; }
    int descent() const override { return descent_; }
    std::string key() const override { return win32::utf8(name_); }

    std::uint32_t glyphIndex(char32_t c) const override {
        if (c <= 0xFFFF) {
            const auto wc = static_cast<wchar_t>(c);
            WORD g = 0xFFFF;
            if (GetGlyphIndicesW(dc_, &wc, 1, &g, GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) return 0;
            return g == 0xFFFF ? 0 : g;
        }
        // GDI's character map takes one UTF-16 unit: Uniscribe's takes the pair.
        if (const auto found = astral_.find(c); found != astral_.end()) return found->second;
        std::vector<Glyph> glyphs;
        const std::u32string one(1, c);
        std::uint32_t id = 0;
        SCRIPT_FONTPROPERTIES props{};
        props.cBytes = sizeof props;
        if (shapeComplex(utf16(one), false, glyphs) && glyphs.size() == 1 &&
            ScriptGetFontProperties(dc_, &cache_, &props) == S_OK && glyphs[0].id != props.wgDefault)
            id = glyphs[0].id;
        astral_[c] = id;
        return id;
    }

    void shape(std::u32string_view text, bool rightToLeft, std::vector<Glyph>& out) const override {
        out.clear();
        const std::wstring chars = utf16(text);
        std::vector<SCRIPT_ITEM> items(chars.size() + 2);  // room for two at least, and the end
        int count = 0;
        if (ScriptItemize(chars.data(), static_cast<int>(chars.size()), static_cast<int>(items.size()) - 1, nullptr,
                          nullptr, items.data(), &count) != S_OK)
            count = 0;
        const SCRIPT_PROPERTIES** scripts = nullptr;
        int scriptCount = 0;
        ScriptGetProperties(&scripts, &scriptCount);
        std::vector<Glyph> piece;
        for (int k = 0; k < count; ++k) {
            const int i = rightToLeft ? count - 1 - k : k;
            const int begin = items[static_cast<std::size_t>(i)].iCharPos;
            const int end = items[static_cast<std::size_t>(i) + 1].iCharPos;
            const std::wstring_view run(chars.data() + begin, static_cast<std::size_t>(end - begin));
            const WORD script = items[static_cast<std::size_t>(i)].a.eScript;
            const bool complex = scripts != nullptr && script < scriptCount && scripts[script]->fComplex;
            piece.clear();
            if (!complex || !shapeComplex(run, rightToLeft, piece)) plain(run, rightToLeft, piece);
            out.insert(out.end(), piece.begin(), piece.end());
        }
    }

    const GlyphImage& image(std::uint32_t id) const override {
        return glyphs_.get(id, [this](std::uint32_t g, GlyphImage& image, std::vector<std::uint8_t>& coverage,
                                      std::vector<std::uint32_t>&) { render(g, image, coverage); });
    }

private:
    // Glyph after glyph from the character map, each with its own advance.
    void plain(std::wstring_view run, bool rightToLeft, std::vector<Glyph>& out) const {
        std::u32string text;
        for (std::size_t i = 0; i < run.size(); ++i) {
            char32_t c = run[i];
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < run.size() && run[i + 1] >= 0xDC00 && run[i + 1] <= 0xDFFF)
                c = 0x10000 + ((c - 0xD800) << 10) + (run[++i] - 0xDC00);
            text += c;
        }
        if (rightToLeft) {
            std::reverse(text.begin(), text.end());
            for (char32_t& c : text) c = mirroredForRightToLeft(c);
        }
        for (char32_t c : text) {
            const std::uint32_t id = glyphIndex(c);
            if (id != 0 || !hiddenWithoutGlyph(c)) out.push_back({id, image(id).advance, 0, 0});
        }
    }

    // Uniscribe's glyphs, in the order they are drawn, and its places for them.
    bool shapeComplex(std::wstring_view run, bool rightToLeft, std::vector<Glyph>& out) const {
        const int n = static_cast<int>(run.size());
        std::vector<SCRIPT_ITEM> items(run.size() + 2);
        int count = 0;
        if (ScriptItemize(run.data(), n, static_cast<int>(items.size()) - 1, nullptr, nullptr, items.data(), &count) != S_OK ||
            count < 1)
            return false;
        SCRIPT_ANALYSIS analysis = items[0].a;
        analysis.fRTL = rightToLeft ? 1 : 0;
        analysis.fLogicalOrder = 0;
        analysis.s.uBidiLevel = rightToLeft ? 1 : 0;
        std::vector<WORD> glyphs, clusters(run.size());
        std::vector<SCRIPT_VISATTR> attrs;
        int made = 0;
        HRESULT hr = E_OUTOFMEMORY;
        for (int room = n * 3 / 2 + 16; hr == E_OUTOFMEMORY && room <= n * 8 + 64; room *= 2) {
            glyphs.resize(static_cast<std::size_t>(room));
            attrs.resize(static_cast<std::size_t>(room));
            hr = ScriptShape(dc_, &cache_, run.data(), n, room, &analysis, glyphs.data(), clusters.data(), attrs.data(), &made);
            if (hr == USP_E_SCRIPT_NOT_IN_FONT) {
                analysis.eScript = SCRIPT_UNDEFINED;
                hr = E_OUTOFMEMORY;
            }
        }
        if (hr != S_OK) return false;
        std::vector<int> advances(static_cast<std::size_t>(made));
        std::vector<GOFFSET> offsets(static_cast<std::size_t>(made));
        ABC abc{};
        if (ScriptPlace(dc_, &cache_, glyphs.data(), made, attrs.data(), &analysis, advances.data(), offsets.data(), &abc) != S_OK)
            return false;
        // Wine places the glyphs of a face of bitmaps alone at random: such a place is not taken.
        const int most = 8 * (ascent_ + descent_);
        for (int g = 0; g < made; ++g) {
            const auto at = static_cast<std::size_t>(g);
            const bool sane = std::abs(advances[at]) <= most && std::abs(offsets[at].du) <= most && std::abs(offsets[at].dv) <= most;
            out.push_back({glyphs[at], sane ? advances[at] : image(glyphs[at]).advance, sane ? offsets[at].du : 0,
                           sane ? offsets[at].dv : 0});
        }
        return true;
    }

    void render(std::uint32_t id, GlyphImage& image, std::vector<std::uint8_t>& pixels) const {
        const UINT g = id;
        const UINT format = GGO_GRAY8_BITMAP | GGO_GLYPH_INDEX;
        const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
        GLYPHMETRICS gm{};
        const DWORD size = GetGlyphOutlineW(dc_, g, format, &gm, 0, nullptr, &identity);
        if (size == GDI_ERROR) {
            if (GetGlyphOutlineW(dc_, g, GGO_METRICS | GGO_GLYPH_INDEX, &gm, 0, nullptr, &identity) != GDI_ERROR)
                image.advance = gm.gmCellIncX;
            return;
        }
        image.advance = gm.gmCellIncX;
        if (size == 0) return;  // a blank glyph: only its advance
        std::vector<std::uint8_t> gray(size);
        GetGlyphOutlineW(dc_, g, format, &gm, size, gray.data(), &identity);
        const int w = static_cast<int>(gm.gmBlackBoxX), rows = static_cast<int>(gm.gmBlackBoxY);
        const int stride = (w + 3) & ~3;  // rows are DWORD-aligned
        if (static_cast<std::size_t>(stride) * static_cast<std::size_t>(rows) > gray.size()) return;
        pixels.resize(static_cast<std::size_t>(w * rows));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < w; ++x) {
                const int level = gray[static_cast<std::size_t>(y * stride + x)];  // 0..64
                pixels[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(std::min(level, 64) * 255 / 64);
            }
        image.left = gm.gmptGlyphOrigin.x;
        image.top = gm.gmptGlyphOrigin.y;
        image.width = w;
        image.rows = rows;
    }

    HDC dc_;
    HFONT font_;
    HGDIOBJ old_;
    std::wstring name_;
    int ascent_ = 0, descent_ = 0;
    mutable SCRIPT_CACHE cache_ = nullptr;
    mutable std::unordered_map<char32_t, std::uint32_t> astral_;
    GlyphCache glyphs_;
};

// A face at the em size in pixels: a negative height asks for it, as FreeType's pixel size does.
std::unique_ptr<GdiFace> openFace(const std::wstring& name, int pixelSize) {
    HFONT font = CreateFontW(-pixelSize, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, name.c_str());
    if (font == nullptr) return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) {
        DeleteObject(font);
        return nullptr;
    }
    return std::make_unique<GdiFace>(dc, font);
}

// The first fallback face installed that draws `c`; GDI's stand-in for a face it lacks is none,
// and neither is a face whose glyph GDI cannot render (Wine's view of a colour emoji font).
std::unique_ptr<FontFace> fallbackFor(char32_t c, int pixelSize) {
    for (const wchar_t* name : kFallbackFaces) {
        std::unique_ptr<GdiFace> face = openFace(name, pixelSize);
        if (face == nullptr || CompareStringOrdinal(face->name().c_str(), -1, name, -1, TRUE) != CSTR_EQUAL) continue;
        const std::uint32_t id = face->glyphIndex(c);
        if (id != 0 && (face->image(id).coverage != nullptr || face->image(id).advance > 0)) return face;
    }
    return nullptr;
}

class GdiFontSource final : public FontSource {
public:
    std::shared_ptr<const Font> create(const std::string& face, int pixelSize) override {
        std::unique_ptr<FontFace> main = openFace(win32::wide(face), pixelSize);
        if (main == nullptr) return nullptr;
        return std::make_shared<FaceFont>(std::move(main), [pixelSize](char32_t c) { return fallbackFor(c, pixelSize); });
    }
};

}  // namespace

std::unique_ptr<FontSource> makeSystemFontSource() { return std::make_unique<GdiFontSource>(); }

}  // namespace zentrove
