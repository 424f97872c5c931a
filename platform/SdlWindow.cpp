/*
 * Shows software-drawn frames in an SDL2 window and turns SDL events into WindowHandler calls.
 * create opens the display, settles the scale and hands a hidden window to SdlWindowImpl, whose
 * runModal waits for an event or the next timer and passes events to dispatch. Frames come back
 * through present, which copies changed rows into the window surface. exposed_ ties these
 * together: code that spoils the window's content sets it, and the next present uploads the whole
 * frame.
 */
#include "platform/SdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Presenting.h"
#include "platform/TimerQueue.h"

namespace zentrove {
namespace {

// Goes by physical key position, not by layout. 0 stands for a key without a mapping, which
// dispatch drops.
int toVirtualKey(SDL_Scancode sc) {
    switch (sc) {
        case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
        case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
        case SDL_SCANCODE_LEFT: return VK_LEFT;
        case SDL_SCANCODE_UP: return VK_UP;
        case SDL_SCANCODE_RIGHT: return VK_RIGHT;
        case SDL_SCANCODE_DOWN: return VK_DOWN;
        case SDL_SCANCODE_F5: return VK_F5;
        default: return 0;
    }
}

class SdlWindowImpl final : public SdlWindow {
public:
    // Takes over the window and the initialised SDL library, both given up in the destructor. The
    // clock is only borrowed and must outlive this object.
    SdlWindowImpl(SDL_Window* w, Uint32 deviceEvent, Clock& clock, int scale)
        : window_(w), deviceEvent_(deviceEvent), clock_(&clock), scale_(scale) {
        // The order follows CursorShape, whose value setCursor uses as the index.
        cursors_[0] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        cursors_[1] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENS);
        cursors_[2] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEWE);
        cursors_[3] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    }
    ~SdlWindowImpl() override {
        for (SDL_Cursor* c : cursors_)
            if (c != nullptr) SDL_FreeCursor(c);
        // Cursors and surface go before SDL_Quit, which shuts down the library that made them.
        if (iconSurface_ != nullptr) SDL_FreeSurface(iconSurface_);
        SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    void setTitle(std::string_view title) override {
        title_ = title;
        SDL_SetWindowTitle(window_, title_.c_str());
    }
    std::string title() const override { return title_; }

    void setIcon(const Raster& icon) override {
        if (icon.empty()) return;
        // The surface made below points into these pixels instead of copying them, so the raster
        // is kept as long as the surface.
        icon_ = icon;
        if (iconSurface_ != nullptr) SDL_FreeSurface(iconSurface_);
        iconSurface_ = SDL_CreateRGBSurfaceWithFormatFrom(icon_.pixels.data(), icon_.width, icon_.height,
                                                          32, icon_.width * 4, SDL_PIXELFORMAT_RGB888);
        if (iconSurface_ != nullptr) SDL_SetWindowIcon(window_, iconSurface_);
    }

    // Deadlines count on the same clock that runModal reads, and a timer fires only while that
    // loop runs.
    void setTimer(int id, std::uint32_t periodMs) override { timers_.set(id, periodMs, clock_->now()); }
    void killTimer(int id) override { timers_.kill(id); }

    bool isMinimised() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }
    // In frame units: the window is the frame scale_ times larger.
    Rect clientRect() const override {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        // A part of a frame pixel at the edge is dropped: 1001 window pixels at scale 2 give 500.
        return {0, 0, w / scale_, h / scale_};
    }
    // Relative to the client origin it is in frame units, like the pointer's events.
    Point cursorScreenPos() const override {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        const Point o = clientOrigin();
        // With the origin at 100 and scale 2, a pointer at 107 gives 103, and one at 97 gives 98:
        // rounding down keeps positions left of the window negative relative to it.
        return {o.x + floorDiv(x - o.x), o.y + floorDiv(y - o.y)};
    }
    Rect windowRect() const override {
        const Point o = clientOrigin();
        int top = 0, left = 0, bottom = 0, right = 0;
        SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
        const Rect c = clientRect();
        return {o.x - left, o.y - top, o.x + c.right + right, o.y + c.bottom + bottom};
    }
    Point clientOrigin() const override {
        int x = 0, y = 0;
        SDL_GetWindowPosition(window_, &x, &y);
        return {x, y};
    }

    // Uploads only the rows that changed since the last frame shown; everything after an
    // exposure. An unchanged frame costs no upload at all.
    void present(const Raster& frame) override {
        if (frame.empty()) return;
        SDL_Surface* target = SDL_GetWindowSurface(window_);
        // exposed_ stays as it was, so a later call still uploads everything that is due.
        if (target == nullptr) return;
        std::vector<RowBand> bands = exposed_ ? std::vector<RowBand>{{0, frame.height}} : changedRows(shown_, frame);
        if (bands.empty()) return;
        std::vector<SDL_Rect> rects;
        // The window can be resized below the frame's size, so drawing is clipped to whole frame
        // pixels that fit: a surface 601 pixels high at scale 2 takes 300 rows.
        const int visibleRows = std::min(frame.height, target->h / scale_);
        const int visibleColumns = std::min(frame.width, target->w / scale_);
        if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
        for (RowBand& b : bands) {
            b.bottom = std::min(b.bottom, visibleRows);
            if (b.top >= b.bottom) continue;
            blitRows(frame, b, target, visibleColumns);
            // In window pixels: rows 10 to 14 of 500 columns at scale 2 become {0, 20, 1000, 8}.
            rects.push_back({0, b.top * scale_, visibleColumns * scale_, (b.bottom - b.top) * scale_});
        }
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
        if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
        // A frame of another size replaces the copy whole, as the old rows no longer line up with
        // it.
        if (shown_.width != frame.width || shown_.height != frame.height) shown_ = frame;
        else
            for (const RowBand& b : bands)
                std::copy(frame.pixels.begin() + b.top * frame.width, frame.pixels.begin() + b.bottom * frame.width,
                          shown_.pixels.begin() + b.top * frame.width);
        exposed_ = false;
    }

    void drawIcon(const Raster& icon, int x, int y) override {
        SDL_Surface* target = SDL_GetWindowSurface(window_);
        if (target == nullptr || icon.empty()) return;
        // The cast is needed because SDL takes a non-const pointer; the surface is only read as
        // the source of the blit and is freed before returning.
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Color*>(icon.pixels.data()),
                                                              icon.width, icon.height, 32, icon.width * 4,
                                                              SDL_PIXELFORMAT_RGB888);
        if (src == nullptr) return;
        SDL_Rect dst{x * scale_, y * scale_, icon.width * scale_, icon.height * scale_};
        SDL_BlitScaled(src, nullptr, target, &dst);
        SDL_FreeSurface(src);
        SDL_UpdateWindowSurface(window_);
        // The icon went over the frame without passing through shown_, so comparing rows would
        // miss what it covered.
        exposed_ = true;
    }

    // The paint request goes through the event queue, so OnPaint comes from the loop and not from
    // inside this call. The flag is set at once, which makes even an earlier present a full one.
    void invalidate() override {
        exposed_ = true;
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_EXPOSED;
        e.window.windowID = SDL_GetWindowID(window_);
        SDL_PushEvent(&e);
    }

    void setCursor(CursorShape shape) override {
        SDL_Cursor* c = cursors_[static_cast<std::size_t>(shape)];
        // Setting the cursor that is already current is skipped, so this can be called on every
        // mouse move.
        if (c != nullptr && c != SDL_GetCursor()) SDL_SetCursor(c);
    }

    void messageBox(std::string_view text, std::string_view caption, MessageIcon icon) override {
        // A string_view need not end in a zero byte, which SDL's C strings require.
        const std::string t(text), c(caption);
        const Uint32 flags = icon == MessageIcon::Error ? SDL_MESSAGEBOX_ERROR : 0;
        SDL_ShowSimpleMessageBox(flags, c.c_str(), t.c_str(), window_);
        exposed_ = true;
    }

    // SDL_PushEvent may be called from another thread; dispatch later turns the event into
    // OnDeviceChange on the thread that runs the loop.
    void postDeviceChange() override {
        SDL_Event e{};
        e.type = deviceEvent_;
        SDL_PushEvent(&e);
    }

    // Only sets a flag: runModal sees it once the current handler has returned.
    void endDialog() override { ended_ = true; }

    void runModal(WindowHandler& handler) override {
        Clock& clock = *clock_;
        SDL_ShowWindow(window_);
        // Cleared on entry, so the window can be run again, and an endDialog from before the loop
        // has no effect.
        ended_ = false;
        while (!ended_) {
            const auto wait = timers_.timeToNext(clock.now());
            SDL_Event e;
            // A timer due in 40 ms gives a wait of 40; with no timer, or a distant one, the loop
            // still comes round after 250 ms.
            const int timeout = wait ? static_cast<int>(std::min<std::uint32_t>(*wait, 250)) : 250;
            if (SDL_WaitEventTimeout(&e, timeout) != 0) {
                dispatch(handler, e);
                // Input and window events first; timers only when the queue is empty, as WM_TIMER.
                while (!ended_ && SDL_PollEvent(&e) != 0) dispatch(handler, e);
            }
            // A handler above may have ended the dialog, after which no timer may fire.
            if (ended_) break;
            // One timer per pass, so input is looked at between two due timers. The second is not
            // delayed: timeToNext then gives 0 and the wait returns at once.
            if (auto id = timers_.popDue(clock.now())) handler.OnTimer(*id);
        }
        SDL_HideWindow(window_);
    }

private:
    // Window pixels to frame units.
    int floorDiv(int v) const { return v >= 0 ? v / scale_ : -((-v + scale_ - 1) / scale_); }

    // Rows of `frame` into the surface, each pixel a scale_ x scale_ block.
    void blitRows(const Raster& frame, const RowBand& b, SDL_Surface* target, int columns) {
        const Uint32 format = target->format->format;
        // Both formats keep red, green and blue in the same bits of a 32-bit pixel, so rows can be
        // copied without conversion. This call passes no column limit, hence the demand that the
        // full width fits.
        if ((format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) && columns == frame.width) {
            copyScaled(frame, b.top, b.bottom, static_cast<std::uint8_t*>(target->pixels),
                       static_cast<std::size_t>(target->pitch), scale_);
            return;
        }
        // Any other surface: SDL converts, one frame pixel at a time.
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = 0; x < columns; ++x) {
                const Color c = frame.at(x, y);
                SDL_Rect r{x * scale_, y * scale_, scale_, scale_};
                SDL_FillRect(target, &r, SDL_MapRGB(target->format, static_cast<Uint8>(redOf(c)),
                                                    static_cast<Uint8>(greenOf(c)), static_cast<Uint8>(blueOf(c))));
            }
    }

    void dispatch(WindowHandler& h, const SDL_Event& e) {
        // The type is handed out by SDL at run time, so it cannot be a case label below.
        if (e.type == deviceEvent_) {
            h.OnDeviceChange();
            return;
        }
        switch (e.type) {
            case SDL_QUIT: h.OnClose(); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    h.OnClose();
                } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                           e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                           e.window.event == SDL_WINDOWEVENT_RESTORED) {
                    // A resize also makes the old window surface invalid, which is why present
                    // asks SDL for it each time and the whole frame must be drawn again.
                    exposed_ = true;
                    h.OnPaint();
                }
                break;
            case SDL_MOUSEMOTION: {
                // The flag tells a drag from a plain move.
                const std::uint32_t flags = (e.motion.state & SDL_BUTTON_LMASK) ? MK_LBUTTON : 0;
                h.OnMouseMove(flags, floorDiv(e.motion.x), floorDiv(e.motion.y));
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT)
                    h.OnLButtonDown(MK_LBUTTON, floorDiv(e.button.x), floorDiv(e.button.y));
                break;
            case SDL_MOUSEBUTTONUP:
                // The flags are 0 because the left button is no longer down.
                if (e.button.button == SDL_BUTTON_LEFT) h.OnLButtonUp(0, floorDiv(e.button.x), floorDiv(e.button.y));
                break;
            case SDL_KEYDOWN:
                // Repeats of a held key are not filtered out, so each one reaches the handler.
                if (int vk = toVirtualKey(e.key.keysym.scancode); vk != 0) h.OnKeyDown(vk);
                break;
            default: break;
        }
    }

    SDL_Window* window_;
    Uint32 deviceEvent_;
    // Not owned.
    Clock* clock_;
    int scale_;
    TimerQueue timers_;
    std::string title_;
    // Backs the pixels of iconSurface_.
    Raster icon_;
    SDL_Surface* iconSurface_ = nullptr;
    // The last frame presented, against which changedRows compares the next.
    Raster shown_;
    // Starts true because shown_ is still empty: the first frame goes up whole.
    bool exposed_ = true;
    bool ended_ = false;
    std::array<SDL_Cursor*, 4> cursors_{};
};

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::create(int clientWidth, int clientHeight, Clock& clock, std::string& error,
                                             int scale) {
    // Keep SDL from turning the desktop compositor off for a small tool window.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The frame is drawn in software: the plain window framebuffer (X11 shared memory, Wayland
    // shm) shows it without loading a GL stack and its threads. As any hint, the user's
    // environment setting wins.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Moves and releases outside the window must not reach the dialog while a button is held:
    // its drags are built on that (a move outside would cancel a drag and restore the values).
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot open a display: ") + SDL_GetError();
        return nullptr;
    }
    // With no display SDL falls back to its invisible drivers; a window nobody can see is no
    // use, unless that driver was asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (std::getenv("SDL_VIDEODRIVER") == nullptr && driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        // Each failure after SDL_Init must undo it here, since no object exists yet whose
        // destructor would.
        SDL_Quit();
        error = "cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)";
        return nullptr;
    }
    // Gives the value -1 when no event number is left, checked together with the window below.
    const Uint32 deviceEvent = SDL_RegisterEvents(1);
    // Zeros remain if the bounds cannot be read, and chooseScale gets them as they are.
    SDL_Rect usable{0, 0, 0, 0};
    SDL_GetDisplayUsableBounds(0, &usable);
    float dpi = 0.0f;
    if (SDL_GetDisplayDPI(0, nullptr, &dpi, nullptr) != 0) dpi = 0.0f;
    const char* desktop = std::getenv("GDK_SCALE");
    // An unset GDK_SCALE and one that is not a number both arrive as 0.
    scale = chooseScale(scale, desktop != nullptr ? std::atoi(desktop) : 0, dpi, usable.w, usable.h, clientWidth,
                        clientHeight);
    // A client area of 500 x 300 at scale 2 opens as 1000 x 600 window pixels.
    SDL_Window* w = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, clientWidth * scale,
                                     clientHeight * scale, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (w == nullptr || deviceEvent == static_cast<Uint32>(-1)) {
        // The reason is copied before the clean-up, whose SDL calls could replace it.
        error = std::string("cannot create the window: ") + SDL_GetError();
        if (w != nullptr) SDL_DestroyWindow(w);
        SDL_Quit();
        return nullptr;
    }
    // From here the object's destructor destroys the window and quits SDL.
    return std::make_unique<SdlWindowImpl>(w, deviceEvent, clock, scale);
}

}  // namespace zentrove
