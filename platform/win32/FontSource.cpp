// Fonts on Windows: GDI makes the face the screen asks for (or the nearest it has) at the em
// size in pixels, and renders each glyph's coverage with GetGlyphOutlineW in 65 gray levels.
#include <algorithm>
#include <vector>

#include "platform/FontSource.h"
#include "platform/win32/Wide.h"

namespace zentrove {
namespace {

class GdiFont final : public RenderedFont {
public:
    GdiFont(HDC dc, HFONT font) : dc_(dc), font_(font), old_(SelectObject(dc, font)) {
        TEXTMETRICW tm{};
        GetTextMetricsW(dc_, &tm);
        ascent_ = tm.tmAscent;
        descent_ = tm.tmDescent;
    }
    ~GdiFont() override {
        SelectObject(dc_, old_);
        DeleteObject(font_);
        DeleteDC(dc_);
    }
    GdiFont(const GdiFont&) = delete;
    GdiFont& operator=(const GdiFont&) = delete;

    int ascent() const override { return ascent_; }
    int descent() const override { return descent_; }

private:
    // GDI takes one UTF-16 unit: a code point beyond the first plane is drawn as '?'.
    void render(char32_t cp, GlyphImage& image, std::vector<std::uint8_t>& pixels) const override {
        const UINT c = cp > 0xFFFF ? '?' : static_cast<UINT>(cp);
        const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
        GLYPHMETRICS gm{};
        const DWORD size = GetGlyphOutlineW(dc_, c, GGO_GRAY8_BITMAP, &gm, 0, nullptr, &identity);
        if (size == GDI_ERROR) {
            if (GetGlyphOutlineW(dc_, c, GGO_METRICS, &gm, 0, nullptr, &identity) != GDI_ERROR) image.advance = gm.gmCellIncX;
            return;
        }
        image.advance = gm.gmCellIncX;
        if (size == 0) return;  // a blank glyph: only its advance
        std::vector<std::uint8_t> gray(size);
        GetGlyphOutlineW(dc_, c, GGO_GRAY8_BITMAP, &gm, size, gray.data(), &identity);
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
    int ascent_ = 0, descent_ = 0;
};

class GdiFontSource final : public FontSource {
public:
    std::shared_ptr<const Font> create(const std::string& face, int pixelSize) override {
        // A negative height asks for the em size, as FreeType's pixel size does.
        HFONT font = CreateFontW(-pixelSize, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                 win32::wide(face).c_str());
        if (font == nullptr) return nullptr;
        HDC dc = CreateCompatibleDC(nullptr);
        if (dc == nullptr) {
            DeleteObject(font);
            return nullptr;
        }
        return std::make_shared<GdiFont>(dc, font);
    }
};

}  // namespace

std::unique_ptr<FontSource> makeSystemFontSource() { return std::make_unique<GdiFontSource>(); }

}  // namespace zentrove
