#include "platform/AppWindow.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/Messages.h"
#include "platform/Presenting.h"
#include "platform/TimerQueue.h"
#include "platform/linux/Portal.h"
#include "platform/linux/SdlQuestion.h"
#include "platform/linux/ThreadPosts.h"
#include "platform/linux/X11Link.h"
#include "platform/linux/WaylandWindow.h"

namespace zentrove {
namespace {

int keyOf(SDL_Scancode sc) {
    switch (sc) {
        case SDL_SCANCODE_PAGEUP: return kKeyPageUp;
        case SDL_SCANCODE_PAGEDOWN: return kKeyPageDown;
        case SDL_SCANCODE_LEFT: return kKeyLeft;
        case SDL_SCANCODE_UP: return kKeyUp;
        case SDL_SCANCODE_RIGHT: return kKeyRight;
        case SDL_SCANCODE_DOWN: return kKeyDown;
        case SDL_SCANCODE_F5: return kKeyF5;
        case SDL_SCANCODE_F9: return kKeyF9;
        case SDL_SCANCODE_TAB: return kKeyTab;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: return kKeyReturn;
        case SDL_SCANCODE_ESCAPE: return kKeyEscape;
        case SDL_SCANCODE_SPACE: return kKeySpace;
        case SDL_SCANCODE_BACKSPACE: return kKeyBackspace;
        case SDL_SCANCODE_DELETE: return kKeyDelete;
        case SDL_SCANCODE_HOME: return kKeyHome;
        case SDL_SCANCODE_END: return kKeyEnd;
        default: return 0;
    }
}

class SdlWindowImpl final : public AppWindow {
public:
    // Frames go through a texture of the frame that `renderer` scales to the window's device
    // pixels, else through the window surface.
    // With `x11`, the loop waits on the X connection and on posts of its own, and small updates
    // go to the window without a round trip.
    SdlWindowImpl(SDL_Window* w, SDL_Renderer* renderer, std::unique_ptr<X11Link> x11,
                  std::unique_ptr<ThreadPosts> posts, Uint32 deviceEvent, Clock& clock, int scale)
        : window_(w), renderer_(renderer), x11_(std::move(x11)), posts_(std::move(posts)),
          deviceEvent_(deviceEvent), clock_(&clock), scale_(scale) {
        cursors_[0] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        cursors_[1] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENS);
        cursors_[2] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEWE);
        cursors_[3] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
        // SDL starts with text input on: typed text is wanted only while a text field has the focus.
        SDL_StopTextInput();
    }
    ~SdlWindowImpl() override {
        for (SDL_Cursor* c : cursors_)
            if (c != nullptr) SDL_FreeCursor(c);
        if (iconSurface_ != nullptr) SDL_FreeSurface(iconSurface_);
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
        x11_.reset();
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
        icon_ = icon;
        if (iconSurface_ != nullptr) SDL_FreeSurface(iconSurface_);
        iconSurface_ = SDL_CreateRGBSurfaceWithFormatFrom(icon_.pixels.data(), icon_.width, icon_.height,
                                                          32, icon_.width * 4, SDL_PIXELFORMAT_RGB888);
        if (iconSurface_ != nullptr) SDL_SetWindowIcon(window_, iconSurface_);
    }

    void setTimer(int id, std::uint32_t periodMs) override { timers_.set(id, periodMs, clock_->now()); }
    void killTimer(int id) override { timers_.kill(id); }

    bool isMinimised() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }
    // In frame units: the window is the frame scale_ times larger.
    Rect clientRect() const override {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        return {0, 0, w / scale_, h / scale_};
    }
    // Relative to the client origin it is in frame units, like the pointer's events.
    Point cursorScreenPos() const override {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        const Point o = clientOrigin();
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
    void setClientSize(int width, int height) override {
        SDL_SetWindowSize(window_, width * scale_, height * scale_);
        invalidate();
    }

    void present(const Raster& frame) override { show(frame, nullptr); }
    void presentChanged(const Raster& frame, const std::vector<Rect>& changed) override { show(frame, &changed); }

    std::string failure() const override { return failure_; }

    void drawIcon(const Raster& icon, int x, int y) override {
        if (renderer_ != nullptr) return;  // a compositor's window shows no minimised content
        SDL_Surface* target = SDL_GetWindowSurface(window_);
        if (target == nullptr || icon.empty()) return;
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Color*>(icon.pixels.data()),
                                                              icon.width, icon.height, 32, icon.width * 4,
                                                              SDL_PIXELFORMAT_RGB888);
        if (src == nullptr) return;
        SDL_Rect dst{x * scale_, y * scale_, icon.width * scale_, icon.height * scale_};
        SDL_BlitScaled(src, nullptr, target, &dst);
        SDL_FreeSurface(src);
        SDL_UpdateWindowSurface(window_);
        shown_.expose();
    }

    void invalidate() override {
        shown_.expose();
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_EXPOSED;
        e.window.windowID = SDL_GetWindowID(window_);
        SDL_PushEvent(&e);
    }

    void setCursor(CursorShape shape) override {
        SDL_Cursor* c = cursors_[static_cast<std::size_t>(shape)];
        if (c != nullptr && c != SDL_GetCursor()) SDL_SetCursor(c);
    }

    FileChoice chooseFile(const FileQuestion& question) override {
        const FileChoice choice = chooseFileThroughPortal(question, x11_ != nullptr ? x11_->portalParent() : std::string());
        shown_.expose();
        return choice;
    }

    void setTextInput(bool on, const Rect& field) override {
        if (!on) {
            SDL_StopTextInput();
            return;
        }
        SDL_Rect r{field.left * scale_, field.top * scale_, field.width() * scale_, field.height() * scale_};
        SDL_SetTextInputRect(&r);
        SDL_StartTextInput();
    }

    void messageBox(std::string_view text, std::string_view caption, MessageIcon icon) override {
        const Uint32 flags = icon == MessageIcon::Error ? SDL_MESSAGEBOX_ERROR : 0;
        if (quitPending()) return;
        if (x11_ != nullptr) x11_->sync();
        tellWithSdl(window_, flags, text, caption);
        shown_.expose();
    }

    int ask(std::string_view text, std::string_view caption, const std::vector<std::string>& buttons) override {
        // A signal taken in before the box (it waits for the loop as SDL_QUIT) answers as Esc.
        if (quitPending()) return static_cast<int>(buttons.size()) - 1;
        if (x11_ != nullptr) x11_->sync();
        const int answer = askWithSdl(window_, text, caption, buttons);
        shown_.expose();
        return answer;
    }

    void postDeviceChange() override {
        if (posts_ != nullptr) return posts_->post(ThreadPosts::DeviceChange);
        SDL_Event e{};
        e.type = deviceEvent_;
        SDL_PushEvent(&e);
    }

    void postWake() override {
        if (posts_ != nullptr) return posts_->post(ThreadPosts::Wake);
        SDL_Event e{};
        e.type = deviceEvent_ + 1;
        SDL_PushEvent(&e);
    }

    void endDialog() override { ended_ = true; }

    void runModal(WindowHandler& handler) override {
        Clock& clock = *clock_;
        SDL_ShowWindow(window_);
        ended_ = false;
        while (!ended_) {
            const auto wait = timers_.timeToNext(clock.now());
            SDL_Event e;
            // Without a timer due the loop sleeps until an event: another thread's post wakes it.
            const int timeout =
                wait ? static_cast<int>(std::min<std::uint32_t>(*wait, std::numeric_limits<int>::max())) : -1;
            if (x11_ != nullptr) {
                waitOnX11(handler, timeout);
            } else if (SDL_WaitEventTimeout(&e, timeout) != 0) {
                dispatch(handler, e);
                // Input and window events first; timers only when the queue is empty, as WM_TIMER.
                while (!ended_ && SDL_PollEvent(&e) != 0) dispatch(handler, e);
            }
            if (ended_) break;
            if (auto id = timers_.popDue(clock.now())) handler.timerFired(*id);
        }
        SDL_HideWindow(window_);
    }

private:
    // SDL turns SIGINT and SIGTERM into SDL_QUIT as it pumps: the program is ending.
    static bool quitPending() {
        SDL_PumpEvents();
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
    }

    // The loop's wait on X11: a post from another thread wakes it without a message through the
    // X server, and SDL pumps the connection only when the server sent something.
    void waitOnX11(WindowHandler& handler, int timeout) {
        // Events Xlib already read, and SDL's own queue (an exposure pushed), are not seen by poll.
        bool pump = x11_->flushAndCheckQueue() || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        bool posted = false;
        if (!pump) {
            pollfd fds[2] = {{x11_->connectionFd(), POLLIN, 0}, {posts_->fd(), POLLIN, 0}};
            const int n = poll(fds, 2, timeout);
            // An interrupted wait may be a signal that SDL turns into SDL_QUIT as it pumps.
            pump = n < 0 || (n > 0 && fds[0].revents != 0);
            posted = n > 0 && fds[1].revents != 0;
        }
        if (posted)
            for (ThreadPosts::Kind k : posts_->take()) {
                if (ended_) return;
                if (k == ThreadPosts::DeviceChange) handler.devicesChanged();
                else handler.woken();
            }
        SDL_Event e;
        while (pump && !ended_ && SDL_PollEvent(&e) != 0) dispatch(handler, e);
    }

    // Uploads only what changed since the last frame shown; everything after an exposure.
    void show(const Raster& frame, const std::vector<Rect>* changed) {
        const ShownFrame::Upload u = shown_.plan(frame, changed);
        if (u.rects.empty()) return;
        if (!(renderer_ != nullptr ? toTexture(frame, u.rects) : putOnX11(frame, u) || toSurface(frame, u.rects))) {
            // A window that cannot show its frames is of no use: the loop ends and says why.
            // TRANSLATORS: %1 is the video library's reason, in English.
            failure_ = tr("cannot show the window's frames: %1", SDL_GetError());
            ended_ = true;
            return;
        }
        shown_.shown(frame, u);
    }

    // The pedals' bars and numbers, many times a second, go without SDL's wait for the server;
    // the rest goes through SDL's surface.
    bool putOnX11(const Raster& frame, const ShownFrame::Upload& u) {
        if (x11_ == nullptr || u.whole) return false;
        long area = 0;
        for (const Rect& r : u.rects) area += static_cast<long>(r.width()) * r.height();
        return area * 4 <= static_cast<long>(frame.width) * frame.height && x11_->put(frame, u.rects, scale_);
    }

    bool toSurface(const Raster& frame, const std::vector<Rect>& rects) {
        SDL_Surface* target = SDL_GetWindowSurface(window_);
        if (target == nullptr) return false;
        const int visibleRows = std::min(frame.height, target->h / scale_);
        const int visibleColumns = std::min(frame.width, target->w / scale_);
        std::vector<SDL_Rect> update;
        if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
        for (const Rect& r : rects) {
            const Rect v{r.left, r.top, std::min(r.right, visibleColumns), std::min(r.bottom, visibleRows)};
            if (v.left >= v.right || v.top >= v.bottom) continue;
            blitRect(frame, v, target);
            update.push_back({v.left * scale_, v.top * scale_, v.width() * scale_, v.height() * scale_});
        }
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
        if (!update.empty() && SDL_UpdateWindowSurfaceRects(window_, update.data(), static_cast<int>(update.size())) != 0)
            return false;
        return true;
    }

    // The frame's texture, scaled by whole pixels to the window's drawable (on a scale-2 output,
    // each frame pixel is 2 x 2 device pixels).
    bool toTexture(const Raster& frame, const std::vector<Rect>& rects) {
        bool fresh = false;
        if (texture_ == nullptr || textureW_ != frame.width || textureH_ != frame.height) {
            if (texture_ != nullptr) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                         frame.height);
            if (texture_ == nullptr) return false;
            SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
            textureW_ = frame.width;
            textureH_ = frame.height;
            fresh = true;
        }
        const std::vector<Rect> all{{0, 0, frame.width, frame.height}};
        for (const Rect& r : fresh ? all : rects) {
            const SDL_Rect area{r.left, r.top, r.width(), r.height()};
            if (SDL_UpdateTexture(texture_, &area, &frame.pixels[static_cast<std::size_t>(r.top * frame.width + r.left)],
                                  frame.width * static_cast<int>(sizeof(Color))) != 0)
                return false;
        }
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return false;
        const int k = std::max(1, std::min(w / frame.width, h / frame.height));
        const SDL_Rect dst{0, 0, frame.width * k, frame.height * k};
        SDL_RenderClear(renderer_);
        if (SDL_RenderCopy(renderer_, texture_, nullptr, &dst) != 0) return false;
        SDL_RenderPresent(renderer_);
        return true;
    }

    // Window pixels to frame units.
    int floorDiv(int v) const { return v >= 0 ? v / scale_ : -((-v + scale_ - 1) / scale_); }

    // A rectangle of `frame` into the surface, each pixel a scale_ x scale_ block.
    void blitRect(const Raster& frame, const Rect& r, SDL_Surface* target) {
        const Uint32 format = target->format->format;
        if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
            copyScaled(frame, r, static_cast<std::uint8_t*>(target->pixels), static_cast<std::size_t>(target->pitch),
                       scale_);
            return;
        }
        // Any other surface: SDL converts, one frame pixel at a time.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const Color c = frame.at(x, y);
                SDL_Rect px{x * scale_, y * scale_, scale_, scale_};
                SDL_FillRect(target, &px, SDL_MapRGB(target->format, static_cast<Uint8>(redOf(c)),
                                                     static_cast<Uint8>(greenOf(c)), static_cast<Uint8>(blueOf(c))));
            }
    }

    void dispatch(WindowHandler& h, const SDL_Event& e) {
        if (e.type == deviceEvent_) {
            h.devicesChanged();
            return;
        }
        if (e.type == deviceEvent_ + 1) {
            h.woken();
            return;
        }
        switch (e.type) {
            case SDL_QUIT: h.quitAsked(); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    h.closeAsked();
                } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                           e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                           e.window.event == SDL_WINDOWEVENT_RESTORED) {
                    shown_.expose();
                    h.paint();
                }
                break;
            case SDL_MOUSEMOTION: {
                const std::uint32_t flags = (e.motion.state & SDL_BUTTON_LMASK) ? kLeftButtonDown : 0;
                h.pointerMoved(flags, floorDiv(e.motion.x), floorDiv(e.motion.y));
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT)
                    h.leftPressed(kLeftButtonDown, floorDiv(e.button.x), floorDiv(e.button.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT) h.leftReleased(0, floorDiv(e.button.x), floorDiv(e.button.y));
                break;
            case SDL_KEYDOWN: {
                // Letters by what the layout gives them (Ctrl+Z is where the user's Z is).
                int vk = keyOf(e.key.keysym.scancode);
                if (e.key.keysym.sym == SDLK_z) vk = kKeyZ;
                if (vk != 0)
                    h.keyPressed(vk | ((e.key.keysym.mod & KMOD_CTRL) != 0 ? kWithCtrl : 0) |
                                ((e.key.keysym.mod & KMOD_SHIFT) != 0 ? kWithShift : 0));
                break;
            }
            case SDL_TEXTINPUT: h.textTyped(e.text.text); break;
            default: break;
        }
    }

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    std::unique_ptr<X11Link> x11_;
    std::unique_ptr<ThreadPosts> posts_;  // with x11_: what other threads post
    SDL_Texture* texture_ = nullptr;
    int textureW_ = 0, textureH_ = 0;
    std::string failure_;
    Uint32 deviceEvent_;
    Clock* clock_;
    int scale_;
    TimerQueue timers_;
    std::string title_;
    Raster icon_;
    SDL_Surface* iconSurface_ = nullptr;
    ShownFrame shown_;
    bool ended_ = false;
    std::array<SDL_Cursor*, 4> cursors_{};
};

}  // namespace

std::unique_ptr<AppWindow> AppWindow::create(int clientWidth, int clientHeight, Clock& clock, std::string& error,
                                             int scale) {
    // Where SDL would choose Wayland (asked for, or no X display), the window is our own: SDL 2
    // loads an OpenGL stack for every Wayland window, which costs more memory and start-up time
    // than the rest of the program. SDL_FRAMEBUFFER_ACCELERATION in the environment asks for
    // SDL's own window.
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    const char* x11 = std::getenv("DISPLAY");
    const bool wayland = requested != nullptr ? std::strcmp(requested, "wayland") == 0 : x11 == nullptr || *x11 == '\0';
    if (wayland && std::getenv("SDL_FRAMEBUFFER_ACCELERATION") == nullptr) {
        std::string unused;
        if (auto own = createWaylandWindow(clientWidth, clientHeight, clock, unused, scale)) return own;
    }
    // Keep SDL from turning the desktop compositor off for a small tool window.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Moves and releases outside the window must not reach the dialog while a button is held:
    // its drags are built on that (a move outside would cancel a drag and restore the values).
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    // A click on the close box is one close request (SDL_WINDOWEVENT_CLOSE), which the dialog
    // may refuse; SDL_QUIT then comes only from SIGINT and SIGTERM.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        // TRANSLATORS: %1 is the video library's reason, in English.
        error = tr("cannot open a display: %1", SDL_GetError());
        return nullptr;
    }
    // With no display SDL falls back to its invisible drivers; a window nobody can see is no
    // use, unless that driver was asked for.
    const char* driverName = SDL_GetCurrentVideoDriver();
    const std::string driver = driverName != nullptr ? driverName : "";
    if (std::getenv("SDL_VIDEODRIVER") == nullptr && (driver == "offscreen" || driver == "dummy")) {
        SDL_Quit();
        error = tr("cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)");
        return nullptr;
    }
    // How frames reach the screen. The frame is drawn in software: on X11 the plain window
    // framebuffer (shared memory) shows it without loading a GL stack and its threads. SDL 2.26
    // has no such framebuffer on Wayland, whose outputs may also have a scale: there, where our
    // own window could not be made, the frame is a texture that a renderer scales. An
    // SDL_FRAMEBUFFER_ACCELERATION in the environment wins, through SDL's own window framebuffer.
    const bool userChoice = std::getenv("SDL_FRAMEBUFFER_ACCELERATION") != nullptr;
    const bool useSurface = userChoice || driver == "x11";
    if (useSurface && !userChoice) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

    const Uint32 deviceEvent = SDL_RegisterEvents(2);  // device change, wake
    SDL_Rect usable{0, 0, 0, 0};
    SDL_GetDisplayUsableBounds(0, &usable);
    float dpi = 0.0f;
    if (!useSurface || SDL_GetDisplayDPI(0, nullptr, &dpi, nullptr) != 0) dpi = 0.0f;
    // The compositor scales for the density on Wayland; the desktop's and the display's hints
    // are X11's.
    const char* desktop = useSurface ? std::getenv("GDK_SCALE") : nullptr;
    scale = chooseScale(scale, desktop != nullptr ? std::atoi(desktop) : 0, dpi, usable.w, usable.h, clientWidth,
                        clientHeight);
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    if (!useSurface) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    SDL_Window* w = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, clientWidth * scale,
                                     clientHeight * scale, flags);
    SDL_Renderer* renderer = nullptr;
    enum class Fault { None, Create, Show } fault = Fault::None;
    if (w == nullptr || deviceEvent == static_cast<Uint32>(-1)) fault = Fault::Create;
    else if (useSurface && SDL_GetWindowSurface(w) == nullptr) fault = Fault::Show;
    else if (!useSurface && (renderer = SDL_CreateRenderer(w, -1, 0)) == nullptr)
        fault = Fault::Show;
    if (fault != Fault::None) {
        const std::string why = *SDL_GetError() != '\0' ? SDL_GetError() : tr("the video driver gave no reason");
        const bool create = fault == Fault::Create;
        // TRANSLATORS: %1 is the video library's reason (in English), %2 the name of its video
        // driver ("x11", "wayland"), %3 the value of that environment variable.
        error = userChoice ? create ? tr("cannot create the window: %1 (video driver %2, SDL_FRAMEBUFFER_ACCELERATION=%3)",
                                         why, driver, std::getenv("SDL_FRAMEBUFFER_ACCELERATION"))
                                    : tr("cannot show the window's frames: %1 (video driver %2, SDL_FRAMEBUFFER_ACCELERATION=%3)",
                                         why, driver, std::getenv("SDL_FRAMEBUFFER_ACCELERATION"))
                  : create ? tr("cannot create the window: %1 (video driver %2)", why, driver)
                           : tr("cannot show the window's frames: %1 (video driver %2)", why, driver);
        if (w != nullptr) SDL_DestroyWindow(w);
        SDL_Quit();
        return nullptr;
    }
    // SDL's own framebuffer, asked for by the user, is left to SDL.
    std::unique_ptr<X11Link> link = driver == "x11" && !userChoice ? X11Link::attach(w) : nullptr;
    auto posts = std::make_unique<ThreadPosts>();
    std::string unused;
    if (link == nullptr || !posts->open(unused)) {
        link.reset();
        posts.reset();
    }
    return std::make_unique<SdlWindowImpl>(w, renderer, std::move(link), std::move(posts), deviceEvent, clock, scale);
}

}  // namespace zentrove
