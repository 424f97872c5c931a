#include "platform/linux/BoxSignals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace zentrove {
namespace {

constexpr int kSignals[2] = {SIGINT, SIGTERM};

volatile sig_atomic_t g_up = 0;
volatile sig_atomic_t g_ending = 0;
// The program's word to the box's process, a byte: with O_ASYNC on the read end, the kernel
// sends that process SIGIO, whose default action ends it. A pipe made once and kept, so that a
// handler running on another thread never writes to a descriptor closed under it.
int g_endRead = -1, g_endWrite = -1;
pthread_t g_thread;
pid_t g_program = 0;
struct sigaction g_previous[2];
bool g_ours[2] = {false, false};

void onSignal(int sig, siginfo_t* info, void* context) {
    const int saved = errno;
    g_ending = 1;
    const char byte = 0;
    if (g_endWrite >= 0 && write(g_endWrite, &byte, 1) < 0) {
        // full: a byte is there already
    }
    const struct sigaction& before = g_previous[sig == SIGINT ? 0 : 1];
    if ((before.sa_flags & SA_SIGINFO) != 0) before.sa_sigaction(sig, info, context);
    else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) before.sa_handler(sig);
    errno = saved;
}

// After a fork, in the child (async-signal-safe calls only).
void inTheBoxsProcess() {
    if (g_up == 0 || !pthread_equal(pthread_self(), g_thread)) return;
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    for (int s : {SIGINT, SIGTERM, SIGIO}) {
        sigaction(s, &byDefault, nullptr);
        sigaddset(&unblocked, s);
    }
    sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != g_program) _exit(1);  // the program died before it could be watched
    if (g_endRead < 0) return;
    fcntl(g_endRead, F_SETOWN, getpid());
    fcntl(g_endRead, F_SETFL, O_NONBLOCK | O_ASYNC);
    char byte = 0;
    if (read(g_endRead, &byte, 1) == 1) _exit(1);  // the signal came before the fork
}

// No process is told by SIGIO between boxes (its id may be another's by then).
void quietPipe() {
    if (g_endRead < 0) return;
    fcntl(g_endRead, F_SETFL, O_NONBLOCK);
    fcntl(g_endRead, F_SETOWN, 0);
}

}  // namespace

BoxSignals::BoxSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            g_endRead = fds[0];
            g_endWrite = fds[1];
        }
        pthread_atfork(nullptr, nullptr, inTheBoxsProcess);
    });
    quietPipe();
    char byte = 0;
    while (g_endRead >= 0 && read(g_endRead, &byte, 1) == 1) {
    }
    g_thread = pthread_self();
    g_program = getpid();
    struct sigaction ours {};
    ours.sa_sigaction = onSignal;
    ours.sa_flags = SA_SIGINFO;
    sigemptyset(&ours.sa_mask);
    for (int s : kSignals) sigaddset(&ours.sa_mask, s);
    for (int i = 0; i < 2; ++i) {
        // Where nothing handles the signal its default action ends the program, and the box's
        // process with it; an ignored one stays ignored.
        g_ours[i] = false;
        if (sigaction(kSignals[i], nullptr, &g_previous[i]) != 0) continue;
        const bool handled = (g_previous[i].sa_flags & SA_SIGINFO) != 0 ||
                             (g_previous[i].sa_handler != SIG_DFL && g_previous[i].sa_handler != SIG_IGN);
        g_ours[i] = handled && sigaction(kSignals[i], &ours, nullptr) == 0;
    }
    g_up = 1;
}

BoxSignals::~BoxSignals() {
    g_up = 0;
    for (int i = 0; i < 2; ++i)
        if (g_ours[i]) sigaction(kSignals[i], &g_previous[i], nullptr);
    quietPipe();
}

bool BoxSignals::ending() { return g_ending != 0; }

}  // namespace zentrove
