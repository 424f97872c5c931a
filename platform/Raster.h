#pragma once
// A 32-bit raster in memory: 0x00RRGGBB per pixel, rows top-down. The back buffer of a frame,
// the bitmaps loaded from resources and the window icon are all rasters.
#include <cstdint>
#include <vector>

namespace zentrove {

using Color = std::uint32_t;

constexpr Color rgb(int r, int g, int b) {
    return (static_cast<Color>(r & 0xFF) << 16) | (static_cast<Color>(g & 0xFF) << 8) |
           static_cast<Color>(b & 0xFF);
}
constexpr int redOf(Color c) { return static_cast<int>((c >> 16) & 0xFF); }
constexpr int greenOf(Color c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int blueOf(Color c) { return static_cast<int>(c & 0xFF); }

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

// Right and bottom exclusive, as every rectangle of the program.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return left >= right || top >= bottom; }
    // The part inside (0, 0, w, h).
    Rect within(int w, int h) const {
        return {left > 0 ? left : 0, top > 0 ? top : 0, right < w ? right : w, bottom < h ? bottom : h};
    }
    bool operator==(const Rect&) const = default;
};

struct Raster {
    int width = 0;
    int height = 0;
    std::vector<Color> pixels;

    Raster() = default;
    Raster(int w, int h, Color fill = 0)
        : width(w), height(h), pixels(static_cast<std::size_t>(w > 0 && h > 0 ? w * h : 0), fill) {
        if (w <= 0 || h <= 0) width = height = 0;
    }
    bool empty() const { return pixels.empty(); }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    Color at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    Color& at(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

}  // namespace zentrove
