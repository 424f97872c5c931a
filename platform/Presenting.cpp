/*
 * Decides which parts of a frame need uploading, copies them enlarged into a surface and remembers
 * what is on screen. ShownFrame::plan changes no state: it picks the rectangles, from changedRows
 * when the caller names none, and only a later shown() with the same frame and Upload records
 * them. chooseScale gives a factor of at least 1, which copyScaled relies on.
 */
#include "platform/Presenting.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zentrove {

std::vector<RowBand> changedRows(const Raster& shown, const Raster& frame, int mergeGap) {
    std::vector<RowBand> bands;
    if (frame.empty()) return bands;
    if (shown.width != frame.width || shown.height != frame.height) {
        bands.push_back({0, frame.height});
        return bands;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(frame.width) * sizeof(Color);
    for (int y = 0; y < frame.height; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width);
        if (std::memcmp(&frame.pixels[at], &shown.pixels[at], rowBytes) == 0) continue;
        // Bottom is exclusive, so the difference is the number of equal rows between. With a gap
        // of 8, row 10 gives {10, 11}; row 18 is 7 rows on and joins it as {10, 19}, while row 19
        // would start a new band.
        if (!bands.empty() && y - bands.back().bottom < mergeGap) bands.back().bottom = y + 1;
        else bands.push_back({y, y + 1});
    }
    return bands;
}

void copyArea(const Raster& from, const Rect& area, Raster& to) {
    const int left = std::max(area.left, 0), right = std::min(area.right, from.width);
    if (left >= right || to.width != from.width || to.height != from.height) return;
    for (int y = std::max(area.top, 0); y < std::min(area.bottom, from.height); ++y)
        std::copy_n(from.pixels.begin() + y * from.width + left, right - left, to.pixels.begin() + y * from.width + left);
}

// The byte a 32-bit surface does not use for colour, set: some compositors read it as alpha.
constexpr std::uint32_t kOpaque = 0xFF000000u;

void copyScaled(const Raster& frame, const Rect& area, std::uint8_t* surface, std::size_t pitch, int scale) {
    const int top = std::max(area.top, 0), bottom = std::min(area.bottom, frame.height);
    const int left = std::max(area.left, 0), right = std::min(area.right, frame.width);
    if (left >= right) return;
    const auto s = static_cast<std::size_t>(scale);
    const auto w = static_cast<std::size_t>(frame.width);
    const auto n = static_cast<std::size_t>(right - left), x0 = static_cast<std::size_t>(left);
    for (int y = top; y < bottom; ++y) {
        const Color* src = &frame.pixels[static_cast<std::size_t>(y) * w + x0];
        // The pitch counts bytes and may exceed the visible row, so rows are stepped in bytes and
        // columns in pixels. At scale 2, frame pixel (3, 5) lands on surface row 10, column 6.
        auto* first = reinterpret_cast<std::uint32_t*>(surface + static_cast<std::size_t>(y) * s * pitch) + x0 * s;
        if (s == 1) {
            // The common case, kept apart so that it vectorises.
            for (std::size_t x = 0; x < n; ++x) first[x] = kOpaque | src[x];
            continue;
        }
        // Only the first surface row of each block is built pixel by pixel; the other s - 1 rows
        // are copies of it.
        for (std::size_t x = 0; x < n; ++x)
            for (std::size_t k = 0; k < s; ++k) first[x * s + k] = kOpaque | src[x];
        for (std::size_t r = 1; r < s; ++r)
            std::memcpy(surface + (static_cast<std::size_t>(y) * s + r) * pitch + x0 * s * sizeof(Color), first,
                        n * s * sizeof(Color));
    }
}

ShownFrame::Upload ShownFrame::plan(const Raster& frame, const std::vector<Rect>* changed) const {
    Upload u;
    if (frame.empty()) return u;
    const bool sameSize = kept_.width == frame.width && kept_.height == frame.height;
    // A stale copy matters only when it would be compared, so a caller that names its changes can
    // go on without a whole upload.
    if (exposed_ || !sameSize || (changed == nullptr && stale_)) {
        u.rects.push_back({0, 0, frame.width, frame.height});
        u.whole = true;
        return u;
    }
    if (changed != nullptr) {
        u.keep = false;
        for (const Rect& r : *changed)
            if (const Rect c = r.within(frame.width, frame.height); !c.empty()) u.rects.push_back(c);
        return u;
    }
    for (const RowBand& b : changedRows(kept_, frame)) u.rects.push_back({0, b.top, frame.width, b.bottom});
    return u;
}

void ShownFrame::shown(const Raster& frame, const Upload& u) {
    exposed_ = false;
    // The copy cannot be stale when a partial upload with `keep` arrives: plan sends the whole
    // frame in that case, which also refreshes the copy.
    stale_ = !u.keep;
    if (!u.keep) return;
    if (u.whole) kept_ = frame;
    else
        for (const Rect& r : u.rects) copyArea(frame, r, kept_);
}

int chooseScale(int requested, int desktopScale, float dpi, int displayWidth, int displayHeight, int width,
                int height) {
    if (requested >= 1) return requested;
    int scale = 1;
    // The density is rounded to the nearest step, halves up: 120 dpi gives 1 and 144 dpi gives 2.
    if (desktopScale >= 1) scale = desktopScale;
    else if (dpi > 0.0f && std::isfinite(dpi)) scale = std::max(1, static_cast<int>(std::lround(dpi / 96.0f)));
    if (width > 0 && height > 0 && displayWidth > 0 && displayHeight > 0)
        scale = std::min({scale, displayWidth / width, displayHeight / height});
    // A window larger than the display makes a quotient above 0, which must not become the scale.
    return std::max(scale, 1);
}

}  // namespace zentrove
