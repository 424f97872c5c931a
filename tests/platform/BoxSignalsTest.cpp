// SIGINT and SIGTERM while a message box is up, with a stand-in for SDL's box: a forked process
// that the program waits for, retrying the wait when a signal interrupts it, while the program's
// own handler (SDL's) only marks the signal. (The real box: tests/e2e/signals.sh.)
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/BoxSignals.h"

namespace zentrove {
namespace {

volatile sig_atomic_t g_marked = 0;
void mark(int sig) { g_marked = sig; }

int g_signal = 0;  // what the box's process sends the program

// The box's process runs `box`; the program waits for it as SDL does. Its status.
int showBox(void (*box)()) {
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(20);  // only where the box is never ended: the test fails instead of hanging
        box();
        _exit(0);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

struct MarkingHandler {
    explicit MarkingHandler(int sig) : sig_(sig) {
        struct sigaction a {};
        a.sa_handler = mark;
        sigemptyset(&a.sa_mask);
        sigaction(sig, &a, &before_);
        g_marked = 0;
    }
    ~MarkingHandler() { sigaction(sig_, &before_, nullptr); }
    int sig_;
    struct sigaction before_ {};
};

TEST(BoxSignals, ASignalEndsTheBoxAndIsTheProgramsAsBefore) {
    for (const int sig : {SIGINT, SIGTERM}) {
        MarkingHandler handler(sig);
        g_signal = sig;
        int status = 0;
        {
            BoxSignals signals;
            // The box's process takes the signal's default action (else it tells by its status),
            // has the program signalled and waits for an answer that does not come.
            status = showBox([] {
                struct sigaction now {};
                sigaction(g_signal, nullptr, &now);
                if (now.sa_handler != SIG_DFL) _exit(2);
                kill(getppid(), g_signal);
                for (;;) pause();
            });
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGIO) << sig << ": status " << status;
        EXPECT_EQ(g_marked, sig);
        EXPECT_TRUE(BoxSignals::ending());
        // The handler is the program's again.
        struct sigaction now {};
        sigaction(sig, nullptr, &now);
        EXPECT_EQ(now.sa_handler, &mark);
    }
}

TEST(BoxSignals, ASignalBeforeTheBoxsProcessStartsEndsItToo) {
    MarkingHandler handler(SIGTERM);
    int status = 0;
    {
        BoxSignals signals;
        raise(SIGTERM);
        status = showBox([] {
            for (;;) pause();
        });
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    EXPECT_EQ(g_marked, SIGTERM);
}

}  // namespace
}  // namespace zentrove
