#pragma once
// SIGINT and SIGTERM while one of SDL's message boxes is up. SDL shows a box from a forked
// process (on X11) or a dialog program (on Wayland) and waits for it, retrying the wait when a
// signal interrupts it; SDL's own handler only marks the signal for its next pump, so the
// program would go on waiting until someone answers the box.
//
// While a BoxSignals lives, on the thread that made it: a process forked there takes the
// default action of SIGINT and SIGTERM (a logout ends it), dies with the program, and is ended
// when the program gets either signal (its handler marks the signal for SDL as before, and the
// wait ends with the box). The signal is then the program's as without a box: SDL's quit, or
// the default action where no handler was set.
namespace zentrove {

class BoxSignals {
public:
    BoxSignals();
    ~BoxSignals();
    BoxSignals(const BoxSignals&) = delete;
    BoxSignals& operator=(const BoxSignals&) = delete;

    // Whether SIGINT or SIGTERM came while a box was up, in this box or an earlier one: the
    // program is ending, and no more boxes should be shown.
    static bool ending();
};

}  // namespace zentrove
