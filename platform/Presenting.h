#pragma once
// What presenting a frame needs beyond the window system: the rows that differ from the frame
// shown (only those are uploaded), the frame copied into a window surface at a whole scale
// factor with nearest-neighbour pixels (every frame pixel an s x s block, so it stays exact), and
// the choice of that factor.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Raster.h"

namespace zentrove {

struct RowBand {
    int top = 0;
    int bottom = 0;  // exclusive
    bool operator==(const RowBand&) const = default;
};

// The bands of rows in which `frame` differs from `shown`; bands closer than `mergeGap` rows
// are joined, so a few rectangles cover a frame. A frame of another size differs everywhere.
std::vector<RowBand> changedRows(const Raster& shown, const Raster& frame, int mergeGap = 8);

// Copies `area` of `from` into `to`, a raster of the same size (the frame kept as shown).
void copyArea(const Raster& from, const Rect& area, Raster& to);

// Copies `area` of `frame` into a 32-bit 0xFFRRGGBB surface (opaque where the top byte is read as
// alpha) of `pitch` bytes a row, `scale` times larger, at the surface's origin scaled alike.
void copyScaled(const Raster& frame, const Rect& area, std::uint8_t* surface, std::size_t pitch, int scale);

// What a window shows, kept so that a new frame uploads only what it changes.
class ShownFrame {
public:
    struct Upload {
        std::vector<Rect> rects;  // in frame units, inside the frame
        bool whole = false;       // all of the frame
        bool keep = true;         // the kept copy is brought up to date
    };
    // The next frame goes up whole (an exposure, a new buffer or scale).
    void expose() { exposed_ = true; }
    // What of `frame` to upload: all of it when what is shown is not known (after an exposure,
    // at a new size, or after frames that were not kept, for a caller that does not say what
    // changed); the rectangles `changed` of a caller that knows them (the copy is then not kept:
    // comparing would cost what knowing saves); else the rows that differ from the kept copy.
    Upload plan(const Raster& frame, const std::vector<Rect>* changed) const;
    // `u` of `frame` is on screen.
    void shown(const Raster& frame, const Upload& u);

private:
    Raster kept_;
    bool stale_ = false;
    bool exposed_ = true;
};

// The whole scale factor of the window: `requested` when given (1 or more); otherwise the
// desktop's own scale when it sets one, else the display's density in steps of 96 dpi; never
// larger than fits the display, never below 1.
int chooseScale(int requested, int desktopScale, float dpi, int displayWidth, int displayHeight, int width,
                int height);

}  // namespace zentrove
