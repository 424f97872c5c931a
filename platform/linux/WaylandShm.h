#pragma once
// Frames to a Wayland window through shared-memory buffers attached to SDL's own wl_surface:
// what SDL 2.26 lacks on Wayland (a software window framebuffer). Only the rectangles that
// changed are copied and damaged; the frame is scaled by whole device pixels to the window's
// drawable, so a scale-2 output shows every frame pixel as 2 x 2 device pixels.
#include <memory>
#include <string>
#include <vector>

#include "platform/Raster.h"

struct SDL_Window;

namespace zentrove {

class WaylandShm {
public:
    // Null when the window is not a Wayland one, or the compositor offers no wl_shm.
    static std::unique_ptr<WaylandShm> create(SDL_Window* window);
    virtual ~WaylandShm() = default;
    // Shows `frame`, which differs from the last one shown only inside `changed` (all of it
    // when `whole`). False, with error(), when no buffer could be made.
    virtual bool present(const Raster& frame, const std::vector<Rect>& changed, bool whole) = 0;
    virtual std::string error() const = 0;
};

}  // namespace zentrove
