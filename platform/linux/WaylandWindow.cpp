/*
 * Runs one fixed-size Wayland window as an AppWindow, with title bar, cursor, keyboard, pointer,
 * timers and messages from other threads. open() connects, binds the globals and gives the surface
 * its role; runModal() then loops until the dialog ends or the connection fails. Each turn, pump()
 * lets the listeners run, and they mostly just queue Happenings, which deliver() hands to the
 * WindowHandler once Wayland's dispatching is over. Drawing goes the other way: a queued Paint
 * makes the handler present a frame, and show() sends the planned rectangles to WaylandShm. No
 * frame is shown before the compositor's first configure. Apart from what goes through
 * ThreadPosts, the state is unlocked and belongs to the window thread.
 */
#include "platform/linux/WaylandWindow.h"

#include <SDL.h>
#include <libdecor.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>
#include <wayland-client.h>
#include <wayland-cursor.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <vector>

#include "platform/Messages.h"
#include "platform/Presenting.h"
#include "platform/Printable.h"
#include "platform/linux/Portal.h"
#include "platform/linux/SdlQuestion.h"
#include "platform/linux/ThreadPosts.h"
#include "platform/TimerQueue.h"
#include "platform/linux/WaylandShm.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace zentrove {
namespace {

// The desktop entry's name: the compositor finds the icon and the name through it.
constexpr const char* kAppId = "zentrove";

// Maps an evdev code, which names a position on the keyboard and not a letter, to the dialog's
// key. 0 means the window has no use for the key; press() may still find text in it.
int keyOf(std::uint32_t code) {
    switch (code) {
        case KEY_PAGEUP: return kKeyPageUp;
        case KEY_PAGEDOWN: return kKeyPageDown;
        case KEY_LEFT: return kKeyLeft;
        case KEY_UP: return kKeyUp;
        case KEY_RIGHT: return kKeyRight;
        case KEY_DOWN: return kKeyDown;
        case KEY_F5: return kKeyF5;
        case KEY_F9: return kKeyF9;
        case KEY_Z: return kKeyZ;  // where Z is on a US layout, until the compositor's keymap comes
        case KEY_TAB: return kKeyTab;
        case KEY_ENTER:
        case KEY_KPENTER: return kKeyReturn;
        case KEY_ESC: return kKeyEscape;
        case KEY_SPACE: return kKeySpace;
        case KEY_BACKSPACE: return kKeyBackspace;
        case KEY_DELETE: return kKeyDelete;
        case KEY_HOME: return kKeyHome;
        case KEY_END: return kKeyEnd;
        default: return 0;
    }
}

// Wrap-safe: `t` is at or before `now` on the millisecond clock.
bool reached(std::uint32_t now, std::uint32_t t) { return static_cast<std::int32_t>(now - t) >= 0; }

// What the listeners saw, handed to the dialog by the loop, outside Wayland's dispatching.
struct Happening {
    // The listeners and press() fill this struct with braces in field order (kind, x, y, flags,
    // text), so a new field belongs at the end or those initialisers change meaning.
    enum Kind { Paint, Move, Down, Up, Key, Text, DeviceChange, Wake, Close } kind;
    int x = 0, y = 0;  // the pointer in frame units; for a Key, x is the key
    std::uint32_t flags = 0;
    std::string text = {};  // of a Text, UTF-8
};

// One monitor. `name` is the registry's number for it, the one thing globalGone() is told when it
// is unplugged; the scale stays 1 until the compositor sends another.
struct Output {
    wl_output* output = nullptr;
    std::uint32_t name = 0;
    int scale = 1;
};

// The window itself. Its address is the user data of the listeners, so the object must stay where
// it is once open() has begun.
class WaylandWindowImpl final : public AppWindow {
public:
    // Only stores the values; nothing can fail here. The clock is borrowed and has to outlive the
    // window.
    WaylandWindowImpl(Clock& clock, int width, int height, int scale)
        : clock_(&clock), width_(width), height_(height), scale_(scale) {}

    // Also cleans up after an open() that gave up halfway, hence the null checks. Objects go
    // before what they were made from, and the connection goes last because each destroy call
    // still needs it.
    ~WaylandWindowImpl() override {
        // Reset by hand: left to the member's own destruction, it would go after this body, when
        // the surface and the display are already gone.
        shm_.reset();
        if (cursorTheme_ != nullptr) wl_cursor_theme_destroy(cursorTheme_);
        if (cursorSurface_ != nullptr) wl_surface_destroy(cursorSurface_);
        if (pointer_ != nullptr) wl_pointer_destroy(pointer_);
        if (keyboard_ != nullptr) wl_keyboard_destroy(keyboard_);
        if (xkbState_ != nullptr) xkb_state_unref(xkbState_);
        if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
        if (xkb_ != nullptr) xkb_context_unref(xkb_);
        // xdg-shell's order: the decoration before its toplevel, the toplevel before its
        // xdg_surface, and that before the wl_surface further down. Another order is a protocol
        // error.
        if (decoration_ != nullptr) zxdg_toplevel_decoration_v1_destroy(decoration_);
        if (toplevel_ != nullptr) xdg_toplevel_destroy(toplevel_);
        if (xdgSurface_ != nullptr) xdg_surface_destroy(xdgSurface_);
        // The libdecor frame wraps surface_ and belongs to the libdecor context, so it is released
        // before both.
        if (frame_ != nullptr) libdecor_frame_unref(frame_);
        if (libdecor_ != nullptr) libdecor_unref(libdecor_);
        if (surface_ != nullptr) wl_surface_destroy(surface_);
        if (seat_ != nullptr) wl_seat_destroy(seat_);
        for (Output& o : outputs_) wl_output_destroy(o.output);
        if (decorations_ != nullptr) zxdg_decoration_manager_v1_destroy(decorations_);
        if (wmBase_ != nullptr) xdg_wm_base_destroy(wmBase_);
        if (cursorShm_ != nullptr) wl_shm_destroy(cursorShm_);
        if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
        if (registry_ != nullptr) wl_registry_destroy(registry_);
        if (display_ != nullptr) wl_display_disconnect(display_);
    }

    // Connects and builds the window without showing it; runModal() makes the first commit. On
    // false, `error` says why, and the destructor releases whatever was made so far.
    bool open(std::string& error) {
        display_ = wl_display_connect(nullptr);
        if (display_ == nullptr) {
            error = tr("no Wayland compositor answers");
            return false;
        }
        // The listener must be set before the first roundtrip, since the globals are announced
        // during it. global() binds them from inside that dispatch.
        registry_ = wl_display_get_registry(display_);
        wl_registry_add_listener(registry_, &kRegistry, this);
        // Globals first, then what they say of themselves (outputs' scales, the seat's devices).
        if (wl_display_roundtrip(display_) < 0 || wl_display_roundtrip(display_) < 0) {
            error = tr("the Wayland compositor closed the connection");
            return false;
        }
        // compositor_ is also null when the compositor's version is below 4, as global() then
        // leaves it unbound.
        if (compositor_ == nullptr || wmBase_ == nullptr) {
            // TRANSLATORS: xdg-shell is the name of the protocol for windows.
            error = tr("the Wayland compositor offers no xdg-shell windows");
            return false;
        }
        surface_ = wl_compositor_create_surface(compositor_);
        wl_surface_add_listener(surface_, &kSurface, this);
        shm_ = WaylandShm::create(display_, surface_);
        if (shm_ == nullptr) {
            error = tr("the Wayland compositor offers no shared-memory buffers");
            return false;
        }
        if (!posts_.open(error)) return false;
        // No output has been entered yet, so this is the largest scale of them all, a first guess
        // that scaleChanged() corrects once the surface enters an output.
        bufferScale_ = outputScale();
        const int w = width_ * scale_, h = height_ * scale_;
        if (decorations_ == nullptr) {
            // No decorations from the compositor: libdecor draws the title bar (or, without a
            // plugin, leaves the window bare).
            libdecor_ = libdecor_new(display_, &kLibdecor);
            // If either libdecor call gives null, control falls through to a plain xdg toplevel
            // below, which then has no decoration.
            if (libdecor_ != nullptr) frame_ = libdecor_decorate(libdecor_, surface_, &kFrame, this);
            if (frame_ != nullptr) {
                libdecor_frame_set_app_id(frame_, kAppId);
                // Equal minimum and maximum keep the size fixed. The sizes are in surface units: a
                // 320 x 200 frame at scale_ 2 asks for 640 x 400.
                libdecor_frame_set_min_content_size(frame_, w, h);
                libdecor_frame_set_max_content_size(frame_, w, h);
                libdecor_frame_unset_capabilities(
                    frame_, static_cast<libdecor_capabilities>(LIBDECOR_ACTION_RESIZE | LIBDECOR_ACTION_FULLSCREEN));
                // libdecor makes the xdg_surface and toplevel for this surface itself. Going on
                // would give the surface a second role, which the protocol forbids; so either
                // frame_ or toplevel_ is set, not both.
                return true;
            }
        }
        // The listeners are added right after each object is made, before events are dispatched
        // again, so the first configure cannot be missed.
        xdgSurface_ = xdg_wm_base_get_xdg_surface(wmBase_, surface_);
        xdg_surface_add_listener(xdgSurface_, &kXdgSurface, this);
        toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
        xdg_toplevel_add_listener(toplevel_, &kToplevel, this);
        xdg_toplevel_set_app_id(toplevel_, kAppId);
        // A fixed size: tiling compositors float such a window.
        xdg_toplevel_set_min_size(toplevel_, w, h);
        xdg_toplevel_set_max_size(toplevel_, w, h);
        if (decorations_ != nullptr) {
            // Asked for before the surface has a buffer, as the decoration protocol requires.
            // Server side is a request; the mode the compositor answers with is not listened for.
            decoration_ = zxdg_decoration_manager_v1_get_toplevel_decoration(decorations_, toplevel_);
            zxdg_toplevel_decoration_v1_set_mode(decoration_, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
        }
        return true;
    }

    void setTitle(std::string_view title) override {
        // Kept as a string of its own because both calls need a terminated C string, which a
        // string_view does not promise, and because title() returns it.
        title_ = title;
        if (frame_ != nullptr) libdecor_frame_set_title(frame_, title_.c_str());
        if (toplevel_ != nullptr) xdg_toplevel_set_title(toplevel_, title_.c_str());
    }
    std::string title() const override { return title_; }
    // Wayland of this generation has no window icons: the desktop entry's icon shows.
    void setIcon(const Raster&) override {}

    // Timers run on the same clock that runModal() reads, so the due times and the loop's waits
    // can be compared.
    void setTimer(int id, std::uint32_t periodMs) override { timers_.set(id, periodMs, clock_->now()); }
    void killTimer(int id) override { timers_.kill(id); }

    // The compositor does not say; a minimised window simply gets no frame callbacks.
    bool isMinimised() const override { return false; }
    Rect clientRect() const override { return {0, 0, width_, height_}; }
    // A fixed size still: the new one is both the least and the most the compositor may give.
    void setClientSize(int width, int height) override {
        // Width and height are in frame units here and multiplied by scale_ for the compositor.
        // pointerAt() and clientRect() read the new values from now on.
        width_ = width;
        height_ = height;
        const int w = width_ * scale_, h = height_ * scale_;
        if (frame_ != nullptr) {
            libdecor_frame_set_min_content_size(frame_, w, h);
            libdecor_frame_set_max_content_size(frame_, w, h);
            // libdecor takes a new content size through a committed state. The null configuration
            // says this commit answers no configure event.
            libdecor_state* state = libdecor_state_new(w, h);
            libdecor_frame_commit(frame_, state, nullptr);
            libdecor_state_free(state);
        } else if (toplevel_ != nullptr) {
            // Both limits are pending state of the surface and take effect with its next commit.
            xdg_toplevel_set_min_size(toplevel_, w, h);
            xdg_toplevel_set_max_size(toplevel_, w, h);
        }
        invalidate();
    }
    // Wayland gives no screen positions: the client origin is (0, 0), and the pointer is where
    // it was last seen over the window, or outside it.
    Point cursorScreenPos() const override { return inside_ && within_ ? pointerPos_ : Point{-1, -1}; }
    Rect windowRect() const override { return clientRect(); }
    Point clientOrigin() const override { return {0, 0}; }

    void present(const Raster& frame) override { show(frame, nullptr); }
    void presentChanged(const Raster& frame, const std::vector<Rect>& changed) override { show(frame, &changed); }
    void drawIcon(const Raster&, int, int) override {}  // a compositor's window shows no minimised content

    // Draws nothing itself: it marks the shown content as stale and queues a Paint, which the loop
    // delivers later. Calling it several times in a row still leaves one Paint waiting.
    void invalidate() override {
        shown_.expose();
        happen({Happening::Paint});
    }

    // Without a parent: naming our surface to the portal would take the xdg-foreign protocol.
    FileChoice chooseFile(const FileQuestion& question) override {
        // The loop does not turn while the question is open, so a repaint of the window is queued
        // once it is answered.
        const FileChoice choice = chooseFileThroughPortal(question, {});
        shown_.expose();
        happen({Happening::Paint});
        return choice;
    }

    // Text comes from the compositor's keymap; input methods (text-input-v3) are not spoken.
    void setTextInput(bool on, const Rect&) override { textInput_ = on; }

    // The shape is remembered even while the pointer is elsewhere; the pointer's next entry
    // applies it.
    void setCursor(CursorShape shape) override {
        if (shape == cursor_) return;
        cursor_ = shape;
        applyCursor();
    }

    void messageBox(std::string_view text, std::string_view caption, MessageIcon icon) override {
        const std::string t(text), c(caption);
        const Uint32 flags = icon == MessageIcon::Error ? SDL_MESSAGEBOX_ERROR : 0;
        // SDL shows it without a window of its own (a dialog program on Wayland, else X11).
        if (!tellWithSdl(nullptr, flags, t, c)) {
            // On the terminal instead: a file's name in the text must not steer it; lines stay lines.
            std::string lines;
            // Cleans the text line by line, so that the line breaks survive. For "a\nb" (size 3)
            // the first turn takes [0, 1) and adds a break, the second takes [2, 3) without one,
            // and `at` becomes 4 and ends the loop. The `<=` lets an empty text run one turn too.
            for (std::size_t at = 0; at <= t.size();) {
                const std::size_t end = std::min(t.find('\n', at), t.size());
                lines += printable(std::string_view(t).substr(at, end - at)) + (end < t.size() ? "\n" : "");
                at = end + 1;
            }
            std::fprintf(stderr, "%s: %s\n", c.c_str(), lines.c_str());
        }
        shown_.expose();
        happen({Happening::Paint});
    }

    // Blocks the loop until it is answered, so a repaint follows as in messageBox().
    int ask(std::string_view text, std::string_view caption, const std::vector<std::string>& buttons) override {
        const int answer = askWithSdl(nullptr, text, caption, buttons);
        shown_.expose();
        happen({Happening::Paint});
        return answer;
    }

    // For other threads: the post makes posts_'s descriptor readable, which wakes the poll in
    // pump(). They must not call happen(), because happenings_ has no lock.
    void postDeviceChange() override { posts_.post(ThreadPosts::DeviceChange); }
    void postWake() override { posts_.post(ThreadPosts::Wake); }
    // Sets a flag and returns; runModal() looks at it between two happenings, so those still
    // queued are not delivered.
    void endDialog() override { ended_ = true; }
    // Empty unless the loop stopped by itself, because the connection was lost or a frame could
    // not be shown.
    std::string failure() const override { return failure_; }

    // Runs on the window thread and returns after endDialog() or a failure. Each turn waits,
    // repeats a held key if due, delivers what is queued and then fires at most one timer.
    void runModal(WindowHandler& handler) override {
        Clock& clock = *clock_;
        // Reset on entry, so an endDialog() from before the loop has no effect.
        ended_ = false;
        // Mapping lets libdecor make the first commit; without libdecor the bare commit below does
        // the same. Either one leads to the configure that sets configured_, without which nothing
        // is drawn.
        if (frame_ != nullptr) libdecor_frame_map(frame_);
        else wl_surface_commit(surface_);  // no buffer yet: asks for the first configure
        while (!ended_) {
            const std::uint32_t now = clock.now();
            // The wait is the sooner of the next timer and the key repeat: a timer due in 50 ms
            // and a repeat due in 20 ms give 20. With neither, the optional stays empty and poll
            // gets -1.
            std::optional<std::uint32_t> wait = timers_.timeToNext(now);
            if (repeatCode_ != 0) {
                // The test comes first because the subtraction is unsigned: a repeat 5 ms overdue
                // would otherwise become a wait of some 49 days.
                const std::uint32_t r = reached(now, repeatAt_) ? 0 : repeatAt_ - now;
                wait = wait ? std::min(*wait, r) : r;
            }
            // Without a timer or a key repeat due the loop sleeps until an event.
            const int timeout = !happenings_.empty() ? 0
                                : wait ? static_cast<int>(std::min<std::uint32_t>(*wait, std::numeric_limits<int>::max()))
                                       : -1;
            if (!pump(timeout)) {
                failure_ = tr("the Wayland compositor closed the connection");
                break;
            }
            // The clock is read again, since pump() may have slept. pump() may also have
            // dispatched the key's release, which clears repeatCode_ and so stops a repeat that
            // would come too late.
            if (repeatCode_ != 0 && reached(clock.now(), repeatAt_)) {
                press(repeatCode_);
                // Counted from now and not from the last due time, so a slow handler does not
                // cause a burst of repeats. A rate of 25 a second gives 40 ms.
                repeatAt_ = clock.now() + 1000 / static_cast<std::uint32_t>(repeatRate_);
            }
            // Input and window events first; timers only when none waits, as WM_TIMER.
            while (!ended_ && !happenings_.empty()) {
                // Copied and removed before delivery, because the handler may queue more. An
                // invalidate() from within paint() thus finds no Paint waiting and queues a new
                // one.
                const Happening h = happenings_.front();
                happenings_.pop_front();
                deliver(handler, h);
            }
            if (ended_) break;
            // One timer a turn: the next turn looks for input again before another timer fires.
            if (auto id = timers_.popDue(clock.now())) handler.timerFired(*id);
        }
    }

private:
    // Reads what the compositor and the other threads sent, waiting at most `timeoutMs` (-1:
    // until something comes). False when the connection is gone.
    bool pump(int timeoutMs) {
        // prepare_read refuses while events already read wait to be dispatched, so dispatch until
        // it agrees. From then on each path must end in read_events or cancel_read, or a later
        // read would wait for this one.
        while (wl_display_prepare_read(display_) != 0)
            if (wl_display_dispatch_pending(display_) < 0) return false;
        // What does not fit the socket now goes when it can: the wait includes that.
        const bool unsent = wl_display_flush(display_) < 0;
        // EAGAIN means the socket is full, and the poll below then waits for POLLOUT too. Other
        // errors mean the connection is lost.
        if (unsent && errno != EAGAIN) {
            wl_display_cancel_read(display_);
            return false;
        }
        const short events = static_cast<short>(POLLIN | (unsent ? POLLOUT : 0));
        // Two sources in one wait: the compositor's socket and the descriptor by which other
        // threads wake the loop.
        pollfd fds[2] = {{wl_display_get_fd(display_), events, 0}, {posts_.fd(), POLLIN, 0}};
        const int n = poll(fds, 2, timeoutMs);
        if (n > 0 && (fds[0].revents & POLLIN) != 0) {
            // Data is read before a hang-up is considered, so the last events sent before a close
            // still arrive.
            if (wl_display_read_events(display_) < 0) return false;
        } else {
            // Reached on a timeout, on a post from another thread alone, and when a signal
            // interrupts poll (n is -1). None of these is a failure; the caller just takes another
            // turn.
            wl_display_cancel_read(display_);
            if (n > 0 && (fds[0].revents & (POLLERR | POLLHUP)) != 0) return false;
        }
        if (wl_display_dispatch_pending(display_) < 0) return false;
        // Posts become happenings here, on the window thread, behind the Wayland events of the
        // same turn.
        if (n > 0 && (fds[1].revents & POLLIN) != 0)
            for (ThreadPosts::Kind k : posts_.take())
                happenings_.push_back({k == ThreadPosts::DeviceChange ? Happening::DeviceChange : Happening::Wake});
        return true;
    }

    // One paint waiting is enough: it draws the whole frame.
    void happen(Happening h) {
        if (h.kind == Happening::Paint &&
            std::any_of(happenings_.begin(), happenings_.end(), [](const Happening& w) { return w.kind == Happening::Paint; }))
            return;
        happenings_.push_back(h);
    }

    // Called from runModal() alone, so the handler may open dialogs or change the window without
    // being inside a Wayland listener.
    void deliver(WindowHandler& handler, const Happening& h) {
        switch (h.kind) {
            case Happening::Paint: handler.paint(); break;
            case Happening::Move: handler.pointerMoved(h.flags, h.x, h.y); break;
            case Happening::Down: handler.leftPressed(h.flags, h.x, h.y); break;
            case Happening::Up: handler.leftReleased(h.flags, h.x, h.y); break;
            case Happening::Key: handler.keyPressed(h.x); break;
            case Happening::Text: handler.textTyped(h.text); break;
            case Happening::DeviceChange: handler.devicesChanged(); break;
            case Happening::Wake: handler.woken(); break;
            case Happening::Close: handler.closeAsked(); break;
        }
    }

    // Shared by both present calls; a null `changed` stands for the whole frame. shown_ plans
    // which rectangles to send, and an empty plan sends nothing.
    void show(const Raster& frame, const std::vector<Rect>* changed) {
        // xdg-shell forbids attaching a buffer before the first configure is acknowledged.
        if (!configured_) return;  // the first configure asks for a whole frame
        const ShownFrame::Upload u = shown_.plan(frame, changed);
        if (u.rects.empty()) return;
        // Both scales count: at scale_ 2 on a scale-2 output a frame pixel is 2 * 2 = 4 buffer
        // pixels wide and high.
        if (!shm_->present(frame, u.rects, u.whole, scale_ * bufferScale_, bufferScale_)) {
            // A window that cannot show its frames is of no use: the loop ends and says why.
            failure_ = tr("cannot show the window's frames: %1", shm_->error());
            ended_ = true;
            return;
        }
        // Recorded after success only; a failed present leaves shown_ as it was.
        shown_.shown(frame, u);
    }

    // Runs on each configure, not just the first, and each time asks for a complete frame. The
    // Paint is queued, so the drawing happens after the listener has returned.
    void configured() {
        configured_ = true;
        shown_.expose();
        happen({Happening::Paint});
    }

    // The largest scale of the outputs the window is on (before it is on one: of all outputs).
    int outputScale() const {
        // With outputs of scale 1 and 2, a window on the first gives 1, a window across both gives
        // 2, and one not yet on either gives 2. No outputs at all gives 1.
        int s = 1;
        for (const Output& o : outputs_)
            if (entered_.empty() || std::find(entered_.begin(), entered_.end(), o.output) != entered_.end())
                s = std::max(s, o.scale);
        return s;
    }

    // Called when the surface enters or leaves an output and when an output changes or disappears.
    // An unchanged scale returns at once, which saves a reload of the cursors and a repaint.
    void scaleChanged() {
        const int s = outputScale();
        if (s == bufferScale_) return;
        bufferScale_ = s;
        // The theme was loaded for the old scale. Setting it to null makes applyCursor() load it
        // again at the new size when it is next needed.
        if (cursorTheme_ != nullptr) wl_cursor_theme_destroy(cursorTheme_);
        cursorTheme_ = nullptr;
        applyCursor();
        // Before the first configure no paint is needed, as configured() will ask for one.
        if (configured_) invalidate();
    }

    // Pointer positions in surface units to frame units, when inside the client area: moves and
    // releases outside it do not reach the dialog, as on the other systems (its drags rely on it).
    void pointerAt(wl_fixed_t sx, wl_fixed_t sy) {
        const int x = wl_fixed_to_int(sx), y = wl_fixed_to_int(sy);
        // For a 320-wide frame at scale_ 2, x = 639 is inside and becomes frame column 319, while
        // 640 is outside. pointerPos_ is meaningful only with within_ set: -1 / 2 rounds to 0 and
        // would look like the first column.
        within_ = x >= 0 && y >= 0 && x < width_ * scale_ && y < height_ * scale_;
        pointerPos_ = {x / scale_, y / scale_};
    }
    void pointerHappens(Happening::Kind kind) {
        // The button flag comes from leftDown_, so the button listener updates that first: a Down
        // carries the flag and an Up does not.
        if (within_) happen({kind, pointerPos_.x, pointerPos_.y, leftDown_ ? kLeftButtonDown : 0u});
    }

    // Gives the pointer the image for cursor_. It does nothing while the pointer is elsewhere,
    // because the compositor heeds a cursor only from the surface the pointer is on. If the theme
    // or the image is missing, the cursor stays as it was.
    void applyCursor() {
        if (pointer_ == nullptr || !inside_ || cursorShm_ == nullptr) return;
        if (cursorTheme_ == nullptr) {
            const char* size = std::getenv("XCURSOR_SIZE");
            const int base = size != nullptr && std::atoi(size) > 0 ? std::atoi(size) : 24;
            // Loaded in device pixels: the usual 24 on a scale-2 output loads 48, which the buffer
            // scale below shows as 24 surface units.
            cursorTheme_ = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), base * bufferScale_, cursorShm_);
            if (cursorTheme_ == nullptr) return;
        }
        // Each row lists names for one shape, since themes differ in what they call it. The
        // shape's number picks the row, so rows must keep the order of CursorShape and a new shape
        // needs a row.
        static const char* const kNames[][4] = {{"left_ptr", "default", "arrow", nullptr},
                                                {"ns-resize", "sb_v_double_arrow", "size_ver", "top_side"},
                                                {"ew-resize", "sb_h_double_arrow", "size_hor", "left_side"},
                                                {"pointer", "hand2", "hand1", "hand"}};
        wl_cursor* cursor = nullptr;
        for (const char* name : kNames[static_cast<int>(cursor_)])
            if (name != nullptr && cursor == nullptr) cursor = wl_cursor_theme_get_cursor(cursorTheme_, name);
        if (cursor == nullptr || cursor->image_count == 0) return;
        // Only the first image is used, so an animated cursor stands still. The buffer belongs to
        // the theme and must not be destroyed here.
        wl_cursor_image* image = cursor->images[0];
        wl_buffer* buffer = wl_cursor_image_get_buffer(image);
        if (buffer == nullptr) return;
        if (cursorSurface_ == nullptr) cursorSurface_ = wl_compositor_create_surface(compositor_);
        const int s = bufferScale_;
        // The serial must be that of the pointer's latest entry, or the compositor ignores the
        // request. The hotspot is in surface units, hence the division: 8 device pixels at scale 2
        // are 4.
        wl_pointer_set_cursor(pointer_, pointerSerial_, cursorSurface_, static_cast<std::int32_t>(image->hotspot_x) / s,
                              static_cast<std::int32_t>(image->hotspot_y) / s);
        wl_surface_set_buffer_scale(cursorSurface_, s);
        wl_surface_attach(cursorSurface_, buffer, 0, 0);
        wl_surface_damage_buffer(cursorSurface_, 0, 0, static_cast<std::int32_t>(image->width),
                                 static_cast<std::int32_t>(image->height));
        wl_surface_commit(cursorSurface_);
    }

    static WaylandWindowImpl* self(void* data) { return static_cast<WaylandWindowImpl*>(data); }

    // Called for each global, at start-up and for those that appear later, such as a newly plugged
    // monitor. Interfaces not named here are ignored.
    void global(std::uint32_t name, const char* interface, std::uint32_t version) {
        auto bind = [&](const wl_interface* i, std::uint32_t most) {
            // Binds at the lower of what the compositor has and what this code handles; asking for
            // more than is offered is a protocol error.
            return wl_registry_bind(registry_, name, i, std::min(version, most));
        };
        if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
            // Version 4 brings wl_surface.damage_buffer, which applyCursor() uses.
            if (version >= 4) compositor_ = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
        } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
            wmBase_ = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 1));
            xdg_wm_base_add_listener(wmBase_, &kWmBase, this);
        } else if (std::strcmp(interface, zxdg_decoration_manager_v1_interface.name) == 0) {
            decorations_ = static_cast<zxdg_decoration_manager_v1*>(bind(&zxdg_decoration_manager_v1_interface, 1));
        } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
            // A wl_shm of its own for the cursor theme. Without it the window still works but
            // applyCursor() does nothing.
            cursorShm_ = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
        } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && seat_ == nullptr) {
            // Version 4: the keyboard's repeat rate, and no pointer frames to handle.
            seat_ = static_cast<wl_seat*>(bind(&wl_seat_interface, 4));
            wl_seat_add_listener(seat_, &kSeat, this);
        } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 2) {
            Output o;
            o.output = static_cast<wl_output*>(bind(&wl_output_interface, 2));
            o.name = name;
            outputs_.push_back(o);
            // Version 2 is the first with the scale and done events that kOutput relies on. The
            // output is in the list before its listener can run, so the scale event finds it.
            wl_output_add_listener(o.output, &kOutput, this);
        }
    }

    void globalGone(std::uint32_t name) {
        for (auto o = outputs_.begin(); o != outputs_.end(); ++o)
            if (o->name == name) {
                // The proxy leaves entered_ before it is destroyed, so outputScale() has no stale
                // pointer to compare.
                entered_.erase(std::remove(entered_.begin(), entered_.end(), o->output), entered_.end());
                wl_output_destroy(o->output);
                outputs_.erase(o);
                scaleChanged();
                // The erase has invalidated the iterator, so the loop must not go on.
                return;
            }
    }

    // `caps` is the full set of what the seat has now, so a missing bit means the device is gone.
    // Devices may come and go while the window is open.
    void seatDevices(std::uint32_t caps) {
        const bool pointer = (caps & WL_SEAT_CAPABILITY_POINTER) != 0;
        const bool keyboard = (caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
        if (pointer && pointer_ == nullptr) {
            pointer_ = wl_seat_get_pointer(seat_);
            wl_pointer_add_listener(pointer_, &kPointer, this);
        } else if (!pointer && pointer_ != nullptr) {
            wl_pointer_destroy(pointer_);
            pointer_ = nullptr;
            // No leave event comes through a destroyed pointer, so this is cleared by hand;
            // likewise repeatCode_ below, whose release would not be heard.
            inside_ = false;
        }
        if (keyboard && keyboard_ == nullptr) {
            keyboard_ = wl_seat_get_keyboard(seat_);
            wl_keyboard_add_listener(keyboard_, &kKeyboard, this);
        } else if (!keyboard && keyboard_ != nullptr) {
            wl_keyboard_destroy(keyboard_);
            keyboard_ = nullptr;
            repeatCode_ = 0;
        }
    }

    void key(std::uint32_t code, std::uint32_t state) {
        if (state != WL_KEYBOARD_KEY_STATE_PRESSED) {
            // Releasing another key leaves the repeat alone: with Left held and then Right
            // pressed, letting go of Left keeps Right repeating.
            if (code == repeatCode_) repeatCode_ = 0;
            return;
        }
        // A key without use here returns before the repeat is touched, so pressing Shift does not
        // stop a held arrow.
        if (!press(code)) return;
        // The compositor leaves the repeat to the client, at the rate it gives.
        repeatCode_ = repeatRate_ > 0 ? code : 0;
        // The first repeat waits for the longer delay; runModal() sets the later ones by the rate.
        repeatAt_ = clock_->now() + static_cast<std::uint32_t>(repeatDelay_);
    }

    // A key as the window's own and, while asked for, its text; false when it has neither.
    bool press(std::uint32_t code) {
        // The starting point is the key's position; with a keymap the layout then corrects Z and
        // adds text. runModal() calls this again for repeats, so they follow the modifiers of that
        // moment.
        int vk = keyOf(code);
        std::string text;
        if (xkbState_ != nullptr) {
            const xkb_keycode_t key = code + 8;  // evdev codes are xkb's less 8
            // Letters by what the layout gives them (Ctrl+Z is where the user's Z is).
            const xkb_keysym_t sym = xkb_state_key_get_one_sym(xkbState_, key);
            // On a German layout the key at the US Y position gives z and becomes kKeyZ, while the
            // one at the US Z position gives y and loses it.
            if (sym == XKB_KEY_z || sym == XKB_KEY_Z) vk = kKeyZ;
            else if (vk == kKeyZ) vk = 0;
            char utf8[64];
            // With Ctrl held a key is a command, not text.
            if (textInput_ && (modifiers_ & kWithCtrl) == 0 &&
                xkb_state_key_get_utf8(xkbState_, key, utf8, sizeof utf8) > 0) {
                const auto first = static_cast<unsigned char>(utf8[0]);
                if (first >= 0x20 && first != 0x7F) text = utf8;  // not Backspace, Tab, Enter or Esc: keys
            }
        }
        // Key and text are independent: during text input a space arrives as kKeySpace and then as
        // " ". The handler gets the modifiers in the same number as the key.
        if (vk != 0) happen({Happening::Key, vk | modifiers_});
        if (!text.empty()) happen({Happening::Text, 0, 0, 0, std::move(text)});
        return vk != 0 || !text.empty();
    }

    // The compositor's keymap, as xkb's text: the keys' letters and text come from it.
    void takeKeymap(std::uint32_t format, int fd, std::uint32_t size) {
        // Stays null on an unknown format or any failure below. press() then falls back to
        // positions on a US layout, without text.
        xkb_keymap* keymap = nullptr;
        if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
            // Private and read-only: the compositor may share this file among clients and need not
            // allow a writable mapping.
            void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (map != MAP_FAILED) {
                if (xkb_ == nullptr) xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
                // The text ends with its NUL within `size`.
                if (xkb_ != nullptr)
                    keymap = xkb_keymap_new_from_buffer(xkb_, static_cast<const char*>(map), strnlen(static_cast<const char*>(map), size),
                                                        XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
                munmap(map, size);
            }
        }
        // The descriptor was passed to this process, so it is closed on each path, including when
        // the format is not understood.
        close(fd);
        // The old state and keymap go even if the new one failed, as they no longer describe the
        // keyboard. The new state starts without modifiers until the compositor sends them.
        if (xkbState_ != nullptr) xkb_state_unref(xkbState_);
        if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
        keymap_ = keymap;
        xkbState_ = keymap != nullptr ? xkb_state_new(keymap) : nullptr;
    }

    // The listeners, defined below the class.
    static const wl_registry_listener kRegistry;
    static const xdg_wm_base_listener kWmBase;
    static const wl_surface_listener kSurface;
    static const wl_output_listener kOutput;
    static const xdg_surface_listener kXdgSurface;
    static const xdg_toplevel_listener kToplevel;
    static const wl_seat_listener kSeat;
    static const wl_pointer_listener kPointer;
    static const wl_keyboard_listener kKeyboard;
    // These two are not const because libdecor takes its interfaces through non-const pointers.
    static libdecor_interface kLibdecor;
    static libdecor_frame_interface kFrame;

    Clock* clock_;
    int width_, height_;  // frame units
    // At least 1, which createWaylandWindow() sees to; pointerAt() divides by it.
    const int scale_;           // surface units a frame pixel
    int bufferScale_ = 1;       // device pixels a surface unit
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    xdg_wm_base* wmBase_ = nullptr;
    zxdg_decoration_manager_v1* decorations_ = nullptr;
    // Serves the cursor theme only; the frames go through shm_.
    wl_shm* cursorShm_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    std::vector<Output> outputs_;
    // The outputs the surface is on now. The proxies are owned by outputs_, not by this list.
    std::vector<wl_output*> entered_;
    wl_surface* surface_ = nullptr;
    xdg_surface* xdgSurface_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    zxdg_toplevel_decoration_v1* decoration_ = nullptr;
    libdecor* libdecor_ = nullptr;
    libdecor_frame* frame_ = nullptr;
    std::unique_ptr<WaylandShm> shm_;
    // Set by the first configure and kept from then on; show() draws nothing before it.
    bool configured_ = false;
    ShownFrame shown_;

    wl_cursor_theme* cursorTheme_ = nullptr;
    wl_surface* cursorSurface_ = nullptr;
    // From the pointer's last entry; wl_pointer_set_cursor needs it.
    std::uint32_t pointerSerial_ = 0;
    CursorShape cursor_ = CursorShape::Arrow;
    bool inside_ = false;  // the pointer is over the window's surface
    bool within_ = false;  // ... and inside the client area
    bool leftDown_ = false;
    Point pointerPos_{-1, -1};

    int repeatRate_ = 25, repeatDelay_ = 600;  // until the compositor says
    std::uint32_t repeatCode_ = 0;  // the key repeating, or 0
    int modifiers_ = 0;  // kWithShift, kWithCtrl
    xkb_context* xkb_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* xkbState_ = nullptr;  // none until the compositor sends its keymap
    bool textInput_ = false;
    // On the window's clock; has a meaning only while repeatCode_ is not 0.
    std::uint32_t repeatAt_ = 0;

    TimerQueue timers_;
    std::deque<Happening> happenings_;  // the window thread's own
    ThreadPosts posts_;  // what other threads post

    std::string title_;
    std::string failure_;
    bool ended_ = false;
};

// The listeners have C signatures, so they are lambdas without captures that find the window
// through the data pointer. Their order is that of the protocol's events.
const wl_registry_listener WaylandWindowImpl::kRegistry{
    [](void* d, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
        self(d)->global(name, interface, version);
    },
    [](void* d, wl_registry*, std::uint32_t name) { self(d)->globalGone(name); }};

// The pong tells the compositor that the program is alive; without one it may treat the window as
// hanging. It is sent from dispatching, so a handler that runs long delays it.
const xdg_wm_base_listener WaylandWindowImpl::kWmBase{
    [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }};

const wl_surface_listener WaylandWindowImpl::kSurface{
    [](void* d, wl_surface*, wl_output* o) {
        self(d)->entered_.push_back(o);
        self(d)->scaleChanged();
    },
    [](void* d, wl_surface*, wl_output* o) {
        auto& e = self(d)->entered_;
        e.erase(std::remove(e.begin(), e.end(), o), e.end());
        self(d)->scaleChanged();
    }};

// An output's properties arrive one by one and `done` ends the group. The scale is therefore just
// stored when it comes and acted on at `done`. The last two entries belong to version 4 and are
// not called at the version bound here.
const wl_output_listener WaylandWindowImpl::kOutput{
    [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*,
       const char*, std::int32_t) {},
    [](void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {},
    [](void* d, wl_output*) { self(d)->scaleChanged(); },
    [](void* d, wl_output* output, std::int32_t factor) {
        for (Output& o : self(d)->outputs_)
            if (o.output == output) o.scale = std::max(1, factor);
    },
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {}};

const xdg_surface_listener WaylandWindowImpl::kXdgSurface{[](void* d, xdg_surface* s, std::uint32_t serial) {
    // The acknowledgement has to come before the commit that answers the configure. configured()
    // only queues a paint, so that commit follows later.
    xdg_surface_ack_configure(s, serial);
    self(d)->configured();
}};

// A close is a request: the window stays until the handler, given the Close, ends the dialog.
const xdg_toplevel_listener WaylandWindowImpl::kToplevel{
    [](void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {},  // the size stays ours
    [](void* d, xdg_toplevel*) { self(d)->happen({Happening::Close}); },
    [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    [](void*, xdg_toplevel*, wl_array*) {}};

const wl_seat_listener WaylandWindowImpl::kSeat{
    [](void* d, wl_seat*, std::uint32_t caps) { self(d)->seatDevices(caps); },
    [](void*, wl_seat*, const char*) {}};

const wl_pointer_listener WaylandWindowImpl::kPointer{
    [](void* d, wl_pointer*, std::uint32_t serial, wl_surface* s, wl_fixed_t x, wl_fixed_t y) {
        WaylandWindowImpl* w = self(d);
        if (s != w->surface_) return;  // a decoration's surface
        // Set before applyCursor(), which does nothing while the pointer is outside. The cursor
        // has to be set on each entry, since the compositor does not keep the one from last time.
        w->inside_ = true;
        w->pointerSerial_ = serial;
        w->applyCursor();
        w->pointerAt(x, y);
        w->pointerHappens(Happening::Move);
    },
    [](void* d, wl_pointer*, std::uint32_t, wl_surface* s) {
        if (s == self(d)->surface_) self(d)->inside_ = false;
    },
    [](void* d, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
        if (!self(d)->inside_) return;
        self(d)->pointerAt(x, y);
        self(d)->pointerHappens(Happening::Move);
    },
    [](void* d, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button, std::uint32_t state) {
        WaylandWindowImpl* w = self(d);
        // The button event names no surface, so inside_ tells whether it is meant for this one and
        // not for a decoration.
        if (button != BTN_LEFT || !w->inside_) return;
        w->leftDown_ = state == WL_POINTER_BUTTON_STATE_PRESSED;
        w->pointerHappens(w->leftDown_ ? Happening::Down : Happening::Up);
    },
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    [](void*, wl_pointer*) {},
    [](void*, wl_pointer*, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {}};

// Losing the focus ends a key repeat, because the release then goes elsewhere. Keys already held
// when the focus arrives are ignored.
const wl_keyboard_listener WaylandWindowImpl::kKeyboard{
    [](void* d, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) { self(d)->takeKeymap(format, fd, size); },
    [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
    [](void* d, wl_keyboard*, std::uint32_t, wl_surface*) { self(d)->repeatCode_ = 0; },
    [](void* d, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t code, std::uint32_t state) {
        self(d)->key(code, state);
    },
    // Shift and Control are the first and third of the core modifiers in every keymap xkb makes.
    [](void* d, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
       std::uint32_t group) {
        // Bits 0 and 2 have the values 1 and 4, so a mask of 5 is Shift with Ctrl. Only modifiers
        // physically held count for keys; the text also follows the latched and locked ones,
        // through xkb's state.
        self(d)->modifiers_ = ((depressed & (1u << 0)) != 0 ? kWithShift : 0) | ((depressed & (1u << 2)) != 0 ? kWithCtrl : 0);
        if (self(d)->xkbState_ != nullptr) xkb_state_update_mask(self(d)->xkbState_, depressed, latched, locked, 0, 0, group);
    },
    [](void* d, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
        // A rate of 0 is the compositor's way to turn repeating off, and key() then starts none.
        self(d)->repeatRate_ = std::max(0, rate);
        self(d)->repeatDelay_ = std::max(0, delay);
    }};

// libdecor's errors are only printed and do not end the loop. The null entries are slots the
// library reserves.
libdecor_interface WaylandWindowImpl::kLibdecor{
    [](libdecor*, libdecor_error, const char* message) { std::fprintf(stderr, "libdecor: %s\n", message); },
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

libdecor_frame_interface WaylandWindowImpl::kFrame{
    [](libdecor_frame* frame, libdecor_configuration* configuration, void* d) {
        WaylandWindowImpl* w = self(d);
        // The size is our own, whatever the configuration suggests. The commit also answers the
        // configure, so no separate acknowledgement is needed, and it comes before the paint is
        // queued.
        libdecor_state* state = libdecor_state_new(w->width_ * w->scale_, w->height_ * w->scale_);
        libdecor_frame_commit(frame, state, configuration);
        libdecor_state_free(state);
        w->configured();
    },
    [](libdecor_frame*, void* d) { self(d)->happen({Happening::Close}); },
    [](libdecor_frame*, void* d) { wl_surface_commit(self(d)->surface_); },
    [](libdecor_frame*, const char*, void*) {},
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

// Null, with `error` set, when the window cannot be opened; the half-made window is then destroyed
// on return. A scale below 1 counts as 1.
std::unique_ptr<AppWindow> createWaylandWindow(int clientWidth, int clientHeight, Clock& clock, std::string& error,
                                               int scale) {
    // The compositor scales for the density: a frame pixel is one surface unit unless asked.
    auto window = std::make_unique<WaylandWindowImpl>(clock, clientWidth, clientHeight, std::max(scale, 1));
    if (!window->open(error)) return nullptr;
    return window;
}

}  // namespace zentrove
