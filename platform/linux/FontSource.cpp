#include "platform/FontSource.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Messages.h"

namespace zentrove {
namespace {

struct FtLibrary {
    FT_Library lib = nullptr;
    FtLibrary() {
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    }
    ~FtLibrary() {
        if (lib != nullptr) FT_Done_FreeType(lib);
    }
};

std::string resolveFace(const std::string& family) {
    std::string path;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (pattern == nullptr) return path;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match != nullptr) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr)
            path = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return path;
}

class FreeTypeFont final : public RenderedFont {
public:
    FreeTypeFont(std::shared_ptr<FtLibrary> lib, FT_Face face, int pixelSize)
        : lib_(std::move(lib)), face_(face) {
        FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixelSize));
        // Windows takes a font's cell from the OS/2 table's win metrics.
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
        const double em = face_->units_per_EM > 0 ? face_->units_per_EM : 2048;
        if (os2 != nullptr && os2->version != 0xFFFF) {
            ascent_ = static_cast<int>(std::ceil(os2->usWinAscent * pixelSize / em));
            descent_ = static_cast<int>(std::ceil(os2->usWinDescent * pixelSize / em));
        } else {
            ascent_ = static_cast<int>((face_->size->metrics.ascender + 63) >> 6);
            descent_ = static_cast<int>((-face_->size->metrics.descender + 63) >> 6);
        }
    }
    ~FreeTypeFont() override { FT_Done_Face(face_); }

    int ascent() const override { return ascent_; }
    int descent() const override { return descent_; }

private:
    void render(char32_t c, GlyphImage& image, std::vector<std::uint8_t>& pixels) const override {
        if (FT_Load_Char(face_, c, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return;
        const FT_GlyphSlot g = face_->glyph;
        image.advance = static_cast<int>((g->advance.x + 32) >> 6);
        image.left = g->bitmap_left;
        image.top = g->bitmap_top;
        const auto w = static_cast<int>(g->bitmap.width), rows = static_cast<int>(g->bitmap.rows);
        if (g->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || w <= 0 || rows <= 0) return;
        pixels.resize(static_cast<std::size_t>(w * rows));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < w; ++x) pixels[static_cast<std::size_t>(y * w + x)] = g->bitmap.buffer[y * g->bitmap.pitch + x];
        image.width = w;
        image.rows = rows;
    }

    std::shared_ptr<FtLibrary> lib_;
    FT_Face face_;
    int ascent_ = 0;
    int descent_ = 0;
};

class SystemFontSource final : public FontSource {
public:
    SystemFontSource() : lib_(std::make_shared<FtLibrary>()) { FcInit(); }

    std::shared_ptr<const Font> create(const std::string& face, int pixelSize) override {
        if (lib_->lib == nullptr) return nullptr;
        for (const std::string& family : {face, std::string("DejaVu Sans"), std::string("sans-serif")}) {
            const std::string path = resolveFace(family);
            FT_Face ft = nullptr;
            if (!path.empty() && FT_New_Face(lib_->lib, path.c_str(), 0, &ft) == 0) {
                if (family != face) warnOnce(face);
                return std::make_shared<FreeTypeFont>(lib_, ft, pixelSize);
            }
        }
        warnOnce(face);
        return nullptr;
    }

private:
    void warnOnce(const std::string& face) {
        std::lock_guard lock(mutex_);
        if (warned_) return;
        warned_ = true;
        // TRANSLATORS: %1 is the name of a font ("DejaVu Sans").
        std::fprintf(stderr, "zentrove: %s\n", tr("font \"%1\" could not be loaded; using a fallback face", face).c_str());
    }

    std::shared_ptr<FtLibrary> lib_;
    std::mutex mutex_;
    bool warned_ = false;
};

}  // namespace

std::unique_ptr<FontSource> makeSystemFontSource() { return std::make_unique<SystemFontSource>(); }

}  // namespace zentrove
