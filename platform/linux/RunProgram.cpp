#include "platform/RunProgram.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Messages.h"

extern char** environ;

namespace zentrove {
namespace {

volatile sig_atomic_t gChild = 0;

void passOn(int signal) {
    if (gChild > 0) kill(static_cast<pid_t>(gChild), signal);
}

}  // namespace

int runProgram(const std::vector<std::string>& argv, std::string& error) {
    if (argv.empty() || argv[0].empty()) {
        error = tr("no command to run");
        return 127;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // The terminal's interrupt and quit reach the child through the process group: this program
    // ignores them and waits for it. A termination sent to this program alone is passed on.
    // Blocked until the child's pid is known, so that none is lost in between.
    constexpr int kSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
    sigset_t blocked, before;
    sigemptyset(&blocked);
    for (const int s : kSignals) sigaddset(&blocked, s);
    pthread_sigmask(SIG_BLOCK, &blocked, &before);
    struct sigaction ignore = {}, pass = {}, old[4] = {};
    ignore.sa_handler = SIG_IGN;
    pass.sa_handler = passOn;
    sigemptyset(&ignore.sa_mask);
    sigemptyset(&pass.sa_mask);
    // The child starts with the dispositions this program was given: what it did not find
    // ignored is the default again, and so is SIGXFSZ, which this program ignores for itself.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    for (int i = 0; i < 4; ++i) {
        const int s = kSignals[i];
        sigaction(s, s == SIGINT || s == SIGQUIT ? &ignore : &pass, &old[i]);
        if (old[i].sa_handler != SIG_IGN) sigaddset(&defaults, s);
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &before);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int spawnError = posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    int status = 127;
    if (spawnError != 0) {
        // TRANSLATORS: %1 is a command's name, %2 the system's reason.
        error = tr("cannot run '%1': %2", argv[0], std::strerror(spawnError));
    } else {
        gChild = pid;
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        int how = 0;
        pid_t ended = -1;
        while ((ended = waitpid(pid, &how, 0)) < 0 && errno == EINTR) {}
        // TRANSLATORS: %1 is a command's name, %2 the system's reason.
        if (ended != pid) error = tr("'%1' could not be waited for: %2", argv[0], std::strerror(errno));
        else status = WIFEXITED(how) ? WEXITSTATUS(how) : WIFSIGNALED(how) ? 128 + WTERMSIG(how) : 1;
        gChild = 0;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &old[i], nullptr);
    return status;
}

}  // namespace zentrove
