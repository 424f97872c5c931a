#pragma once
// The window of the dialog and the event loop that drives it, as the dialog sees them.
// The program's window (AppWindow: SDL2 on Linux, Win32 on Windows) and the headless one for
// tests (HeadlessWindow) implement Window and deliver events to a WindowHandler on the window
// thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Raster.h"

namespace zentrove {

// The pointer's flags with its events: the left button is held.
constexpr std::uint32_t kLeftButtonDown = 0x0001;

// The keys the window acts on, as each system's window delivers them (it translates its own
// codes at its edge); any other key is not delivered.
enum Key : int {
    kKeyPageUp = 1,
    kKeyPageDown,
    kKeyLeft,
    kKeyUp,
    kKeyRight,
    kKeyDown,
    kKeyF5,
    kKeyF9,
    kKeyZ,
    kKeyTab,
    kKeyReturn,
    kKeyEscape,
    kKeySpace,
    kKeyBackspace,
    kKeyDelete,
    kKeyHome,
    kKeyEnd,
};
// Or-ed into a key-down's key while Ctrl or Shift is held.
constexpr int kWithCtrl = 0x10000, kWithShift = 0x20000;

enum class CursorShape { Arrow, SizeNS, SizeWE, Hand };
enum class MessageIcon { None, Error };

// The system's file dialog: a file to write (save) or to read.
struct FileQuestion {
    bool save = false;
    std::string title;
    std::string suggestedName;  // of a file to save
    std::string filterName;     // "Settings (*.json)"
    std::string pattern;        // "*.json"
};
struct FileChoice {
    enum class Outcome { Chosen, Cancelled, Unavailable } outcome = Outcome::Cancelled;
    std::string path;     // UTF-8, when chosen
    std::string problem;  // why no dialog could be shown, when unavailable
};

// Receives the window's events. Every call comes on the window thread.
class WindowHandler {
public:
    virtual ~WindowHandler() = default;
    virtual void paint() = 0;
    virtual void timerFired(int id) = 0;
    virtual void pointerMoved(std::uint32_t flags, int x, int y) = 0;
    virtual void leftPressed(std::uint32_t flags, int x, int y) = 0;
    virtual void leftReleased(std::uint32_t flags, int x, int y) = 0;
    virtual void keyPressed(int key) = 0;  // auto-repeat delivers it again
    // Text typed, UTF-8, after the key-down that made it (an input method's may come without
    // one); only while Window::setTextInput is on.
    virtual void textTyped(std::string_view text) { (void)text; }
    virtual void devicesChanged() = 0;
    // The user closes the window; the handler may keep it open (endDialog not called).
    virtual void closeAsked() = 0;
    // The process is asked to end (a signal): nothing may be asked.
    virtual void quitAsked() { closeAsked(); }
    // Another thread changed something the window may show (Window::postWake).
    virtual void woken() {}
};

class Window {
public:
    virtual ~Window() = default;

    virtual void setTitle(std::string_view title) = 0;
    virtual std::string title() const = 0;
    virtual void setIcon(const Raster& icon) = 0;

    // SetTimer / KillTimer: periodic until killed; setting an armed id replaces it.
    virtual void setTimer(int id, std::uint32_t periodMs) = 0;
    virtual void killTimer(int id) = 0;

    virtual bool isMinimised() const = 0;
    virtual Rect clientRect() const = 0;        // (0, 0, width, height)
    virtual Point cursorScreenPos() const = 0;  // GetCursorPos
    virtual Rect windowRect() const = 0;        // GetWindowRect: the outer frame on screen
    virtual Point clientOrigin() const = 0;     // screen position of client (0, 0)
    // The client area's new size; the window keeps its top-left corner. An paint follows.
    virtual void setClientSize(int width, int height) = 0;

    // Shows a finished frame: the raster's top-left goes to client (0, 0).
    virtual void present(const Raster& frame) = 0;
    // The same, for a frame that differs from the one shown before only inside `changed`.
    virtual void presentChanged(const Raster& frame, const std::vector<Rect>& changed) {
        (void)changed;
        present(frame);
    }
    // Paints the icon while minimised, at client (x, y).
    virtual void drawIcon(const Raster& icon, int x, int y) = 0;
    virtual void invalidate() = 0;  // asks for an paint
    virtual void setCursor(CursorShape shape) = 0;
    // While on, typed text comes as textTyped; `field` (client units) is where an input method
    // places its window.
    virtual void setTextInput(bool on, const Rect& field) = 0;
    // Modal: returns when the user has dismissed the box.
    virtual void messageBox(std::string_view text, std::string_view caption, MessageIcon icon) = 0;
    // Modal: a question with these buttons, left to right. Enter chooses the first; Esc or
    // closing the box the last. Returns the index chosen, or -1 when no box could be shown.
    virtual int ask(std::string_view text, std::string_view caption, const std::vector<std::string>& buttons) = 0;
    // Modal: the system's file dialog over the window.
    virtual FileChoice chooseFile(const FileQuestion& question) = 0;
    // Thread-safe: queues an devicesChanged for the window thread.
    virtual void postDeviceChange() = 0;
    // Thread-safe: queues an woken for the window thread.
    virtual void postWake() = 0;
    // Ends the modal loop after the current handler returns.
    virtual void endDialog() = 0;
};

// The size of the icon the minimised window paints.
constexpr int kIconWidth = 32;
constexpr int kIconHeight = 32;

}  // namespace zentrove
