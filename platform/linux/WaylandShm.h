#pragma once
// Frames to a Wayland surface through shared-memory buffers. Only the rectangles that changed are
// copied and damaged; every frame pixel is a block of whole device pixels, so a scale-2 output
// shows it as 2 x 2 device pixels.
#include <memory>
#include <string>
#include <vector>

#include "platform/Raster.h"

struct wl_display;
struct wl_surface;

namespace zentrove {

class WaylandShm {
public:
    // Null when the compositor offers no wl_shm.
    static std::unique_ptr<WaylandShm> create(wl_display* display, wl_surface* surface);
    virtual ~WaylandShm() = default;
    // Shows `frame`, which differs from the last one shown only inside `changed` (all of it
    // when `whole`), each frame pixel `pixels` x `pixels` buffer pixels in a buffer of scale
    // `bufferScale`. False, with error(), when no buffer could be made.
    virtual bool present(const Raster& frame, const std::vector<Rect>& changed, bool whole, int pixels,
                         int bufferScale) = 0;
    virtual std::string error() const = 0;
};

}  // namespace zentrove
