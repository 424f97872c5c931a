#pragma once
// The X connection under an SDL window on X11, for the two things SDL does at a cost: its wait
// (a wake from another thread is an X message through the server, and each wake pumps the
// connection) and its present (every update waits for the server's round trip). Kept apart
// from the window's code because X11's headers define common words as macros.
#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Raster.h"

namespace zentrove {

class X11Link {
public:
    // Null where the window is not on X11.
    static std::unique_ptr<X11Link> attach(SDL_Window* window);
    virtual ~X11Link() = default;

    // The connection's socket, to poll beside other descriptors.
    virtual int connectionFd() const = 0;
    // Before the loop sleeps: sends what the handlers asked of the server (SDL leaves some
    // requests in Xlib's buffer), and tells whether events wait in Xlib's queue, taking in what
    // the socket holds without waiting: what an earlier call read off the socket (a reply's wait
    // reads events too) poll cannot see.
    virtual bool flushAndCheckQueue() const = 0;
    // Shows these rectangles of `frame` (frame units), each frame pixel `scale` x `scale` window
    // pixels, through shared memory of our own, without waiting for the server. False where the
    // server shares no memory with us or the window's pixels are not 0xRRGGBB.
    virtual bool put(const Raster& frame, const std::vector<Rect>& rects, int scale) = 0;
    // Waits until the server has handled every request sent. SDL shows its message boxes from a
    // forked process that shares the connection: forked with puts not yet answered, it reads
    // from the socket too, and the program's connection breaks.
    virtual void sync() = 0;
    // The window as the desktop portal names a parent: "x11:" and its id in hex.
    virtual std::string portalParent() const = 0;
};

}  // namespace zentrove
