#include "platform/Console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace zentrove {

void setUpProcess() {
    // A standard descriptor left closed would be the number of the next file opened (the lock
    // file, the set itself), and what is printed would go into it: each closed one is /dev/null.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        const int null = open("/dev/null", O_RDWR);  // the lowest free number: this one
        if (null != fd) std::_Exit(1);               // with nothing to say it on
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

std::vector<std::string> programArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

}  // namespace zentrove
