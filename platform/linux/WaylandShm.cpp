/*
 * Shows a window's frames on a Wayland surface through shared memory that the compositor reads
 * directly. create() binds the compositor's wl_shm global; each present() then picks a buffer that
 * is not busy, copies into it the parts that are out of date, and commits it to the surface. The
 * compositor's release events make buffers reusable, and they arrive only while present()
 * dispatches the private queue. Each buffer keeps its own list of stale rectangles, because the
 * buffers take turns and lag behind the newest frame by different amounts.
 */
#include "platform/linux/WaylandShm.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Messages.h"
#include "platform/Presenting.h"

namespace zentrove {
namespace {

struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint8_t* pixels = nullptr;
    std::size_t size = 0;
    bool busy = false;              // the compositor has not released it yet
    std::vector<Rect> stale;        // frame rectangles changed since it was last written
    bool whole = true;              // all of it stale
};

// The display and surface are borrowed: the destructor destroys neither, so both must outlive this
// object. The other Wayland objects held here are its own.
class Shm final : public WaylandShm {
public:
    Shm(wl_display* display, wl_surface* surface) : display_(display), surface_(surface) {
        buffers_.reserve(kMostBuffers);
    }
    ~Shm() override {
        // The queue goes last, since the buffers, wl_shm and the registry are all attached to it.
        for (Buffer& b : buffers_) release(b);
        if (shm_ != nullptr) wl_shm_destroy(shm_);
        if (registry_ != nullptr) wl_registry_destroy(registry_);
        if (queue_ != nullptr) wl_event_queue_destroy(queue_);
    }

    // The globals and the buffers' releases on a queue of our own, dispatched here only.
    bool bind() {
        queue_ = wl_display_create_queue(display_);
        // The queue is set on a wrapper, so the registry is born on queue_ and the display's own
        // queue stays as it was. Objects made from the registry inherit the queue: wl_shm, then
        // the pools and buffers.
        wl_display* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue_);
        registry_ = wl_display_get_registry(wrapped);
        wl_proxy_wrapper_destroy(wrapped);
        static const wl_registry_listener listener{
            [](void* self, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
                if (std::strcmp(interface, wl_shm_interface.name) == 0)
                    static_cast<Shm*>(self)->shm_ =
                        static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
            },
            [](void*, wl_registry*, std::uint32_t) {}};
        wl_registry_add_listener(registry_, &listener, this);
        // The globals are announced during this round trip, so shm_ is set on return, or the
        // compositor offers no wl_shm.
        wl_display_roundtrip_queue(display_, queue_);
        return shm_ != nullptr;
    }

    // `pixels` is how many buffer pixels each frame pixel takes per side; `bufferScale` is what
    // the compositor is told. An empty frame succeeds without a commit.
    bool present(const Raster& frame, const std::vector<Rect>& changed, bool whole, int pixels,
                 int bufferScale) override {
        if (frame.empty()) return true;
        const int k = std::max(1, pixels);
        // The buffers are sized for one frame size and scale, so a change of either discards them
        // all. New ones start whole and are written in full.
        if (k != scale_ || frame.width != width_ || frame.height != height_) {
            for (Buffer& b : buffers_) release(b);
            buffers_.clear();
            scale_ = k, width_ = frame.width, height_ = frame.height;
        }
        wl_display_dispatch_queue_pending(display_, queue_);  // releases
        // Every buffer notes the change, also those not written now. If A shows frame 1 and B
        // frame 2, A needs the rectangles of both 2 and 3 when it carries frame 3.
        for (Buffer& b : buffers_) {
            if (whole) b.whole = true;
            else b.stale.insert(b.stale.end(), changed.begin(), changed.end());
            // A buffer the compositor holds for long is written whole when it comes back.
            if (b.stale.size() > 256) {
                b.whole = true;
                b.stale.clear();
            }
        }
        Buffer* target = freeBuffer();
        // All held: the compositor gives one back once it has a newer one, which it has. No
        // frame is dropped, so the last one is always what stays on screen.
        while (target == nullptr && buffers_.size() >= kMostBuffers) {
            if (wl_display_dispatch_queue(display_, queue_) < 0) {
                // TRANSLATORS: what failed, then the system's reason; follows "cannot show the
                // window's frames: ".
                error_ = tr("the compositor's connection: %1", std::strerror(errno));
                return false;
            }
            target = freeBuffer();
        }
        if (target == nullptr) {
            // Placed in the vector before it is allocated, because allocate() hands the element's
            // address to the release listener.
            buffers_.emplace_back();
            if (!allocate(buffers_.back())) return false;
            target = &buffers_.back();
        }
        const std::size_t pitch = static_cast<std::size_t>(width_ * scale_) * 4;
        const std::vector<Rect> all{{0, 0, width_, height_}};
        const std::vector<Rect>& rects = target->whole ? all : target->stale;
        for (const Rect& r : rects) copyScaled(frame, r, target->pixels, pitch, scale_);
        wl_surface_set_buffer_scale(surface_, std::max(1, bufferScale));
        wl_surface_attach(surface_, target->buffer, 0, 0);
        // Damage is given in buffer pixels, hence the factor: at scale 2, a rectangle at 10,5 of
        // 30 by 20 becomes 20,10 of 60 by 40.
        for (const Rect& r : rects)
            wl_surface_damage_buffer(surface_, r.left * scale_, r.top * scale_, r.width() * scale_, r.height() * scale_);
        wl_surface_commit(surface_);
        wl_display_flush(display_);
        // Set after the commit without a race: a release is only handled when the queue is next
        // dispatched.
        target->busy = true;
        target->whole = false;
        target->stale.clear();
        return true;
    }

    std::string error() const override { return error_; }

private:
    Buffer* freeBuffer() {
        for (Buffer& b : buffers_)
            if (!b.busy) return &b;
        return nullptr;
    }

    bool allocate(Buffer& b) {
        // Four bytes a pixel, rows without padding: an 800 by 600 frame at scale 2 has a stride of
        // 6400 and takes 7,680,000 bytes. present() computes the same pitch.
        const int stride = width_ * scale_ * 4;
        b.size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height_ * scale_);
        const int fd = memfd_create("zentrove-frame", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(b.size)) != 0) {
            error_ = tr("shared memory for a frame: %1", std::strerror(errno));
            if (fd >= 0) close(fd);
            return false;
        }
        void* map = mmap(nullptr, b.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED) {
            error_ = tr("shared memory for a frame: %1", std::strerror(errno));
            close(fd);
            return false;
        }
        b.pixels = static_cast<std::uint8_t*>(map);
        wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(b.size));
        b.buffer = wl_shm_pool_create_buffer(pool, 0, width_ * scale_, height_ * scale_, stride, WL_SHM_FORMAT_XRGB8888);
        // The pool and the descriptor can go at once: the buffer keeps the pool's memory alive on
        // the compositor's side, and the mapping keeps it here until release().
        wl_shm_pool_destroy(pool);
        close(fd);
        static const wl_buffer_listener listener{[](void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }};
        wl_buffer_add_listener(b.buffer, &listener, &b);
        return true;
    }

    static void release(Buffer& b) {
        if (b.buffer != nullptr) wl_buffer_destroy(b.buffer);
        if (b.pixels != nullptr) munmap(b.pixels, b.size);
        b.buffer = nullptr;
        b.pixels = nullptr;
    }

    wl_display* display_;
    wl_surface* surface_;
    wl_event_queue* queue_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_shm* shm_ = nullptr;
    // A Buffer's address is its release listener's data: reserved once, never reallocated.
    static constexpr std::size_t kMostBuffers = 3;
    std::vector<Buffer> buffers_;
    int scale_ = 0, width_ = 0, height_ = 0;
    std::string error_;
};

}  // namespace

std::unique_ptr<WaylandShm> WaylandShm::create(wl_display* display, wl_surface* surface) {
    auto shm = std::make_unique<Shm>(display, surface);
    if (!shm->bind()) return nullptr;
    return shm;
}

}  // namespace zentrove
