#include "platform/linux/X11Link.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdio>

#include "platform/Presenting.h"

namespace zentrove {
namespace {

bool attachFailed = false;
int noteFailure(Display*, XErrorEvent*) {
    attachFailed = true;
    return 0;
}

class X11LinkImpl final : public X11Link {
public:
    X11LinkImpl(Display* display, ::Window window, Visual* visual, int depth)
        : display_(display), window_(window), visual_(visual), depth_(depth),
          gc_(XCreateGC(display, window, 0, nullptr)) {
        // copyScaled writes 0xFFRRGGBB words: the visual must read them so, from memory the
        // server can map (not so for a server on another machine).
        shareable_ = XShmQueryExtension(display) == True && visual->red_mask == 0xFF0000 &&
                     visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
    }
    ~X11LinkImpl() override {
        release();
        XFreeGC(display_, gc_);
    }

    int connectionFd() const override { return ConnectionNumber(display_); }
    bool flushAndCheckQueue() const override { return XEventsQueued(display_, QueuedAfterFlush) > 0; }

    // Unsynchronised: the next frame may write the memory while the server still reads an
    // earlier put. It then reads newer pixels of a rectangle that is put again right after, so
    // the window still ends on the last frame.
    bool put(const Raster& frame, const std::vector<Rect>& rects, int scale) override {
        const int w = frame.width * scale, h = frame.height * scale;
        if (image_ == nullptr || image_->width != w || image_->height != h) {
            release();
            if (!shareable_ || !create(w, h)) {
                release();
                shareable_ = false;
                return false;
            }
        }
        auto* pixels = reinterpret_cast<std::uint8_t*>(image_->data);
        for (const Rect& r : rects) {
            copyScaled(frame, r, pixels, static_cast<std::size_t>(image_->bytes_per_line), scale);
            XShmPutImage(display_, window_, gc_, image_, r.left * scale, r.top * scale, r.left * scale, r.top * scale,
                         static_cast<unsigned>(r.width() * scale), static_cast<unsigned>(r.height() * scale), False);
        }
        XFlush(display_);
        return true;
    }

    void sync() override { XSync(display_, False); }
    std::string portalParent() const override {
        char id[32];
        std::snprintf(id, sizeof id, "x11:%lx", static_cast<unsigned long>(window_));
        return id;
    }

private:
    bool create(int w, int h) {
        image_ = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &segment_,
                                 static_cast<unsigned>(w), static_cast<unsigned>(h));
        if (image_ == nullptr) return false;
        if (image_->bits_per_pixel != 32) return false;
        segment_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(h),
                                IPC_CREAT | 0600);
        if (segment_.shmid < 0) return false;
        void* address = shmat(segment_.shmid, nullptr, 0);
        // Gone with the last detach, also when the program dies.
        shmctl(segment_.shmid, IPC_RMID, nullptr);
        if (address == reinterpret_cast<void*>(-1)) return false;
        segment_.shmaddr = image_->data = static_cast<char*>(address);
        segment_.readOnly = True;
        // The server reports a failed attach as an error event: caught here, not by SDL's handler.
        XSync(display_, False);
        attachFailed = false;
        XErrorHandler previous = XSetErrorHandler(noteFailure);
        const bool sent = XShmAttach(display_, &segment_) == True;
        XSync(display_, False);
        XSetErrorHandler(previous);
        attached_ = sent && !attachFailed;
        return attached_;
    }

    void release() {
        if (attached_) {
            XShmDetach(display_, &segment_);
            XSync(display_, False);
            attached_ = false;
        }
        if (segment_.shmaddr != nullptr) shmdt(segment_.shmaddr);
        segment_ = {};
        if (image_ != nullptr) {
            image_->data = nullptr;
            XDestroyImage(image_);
            image_ = nullptr;
        }
    }

    Display* display_;
    ::Window window_;
    Visual* visual_;
    int depth_;
    GC gc_;
    bool shareable_ = false;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
    bool attached_ = false;
};

}  // namespace

std::unique_ptr<X11Link> X11Link::attach(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return nullptr;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0) return nullptr;
    return std::make_unique<X11LinkImpl>(info.info.x11.display, info.info.x11.window, attributes.visual,
                                         attributes.depth);
}

}  // namespace zentrove
