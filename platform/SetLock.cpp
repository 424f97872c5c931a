/*
 * Gives one process at a time an advisory lock on a device, through flock on a file named after
 * the device path. acquire returns the lock object, or null with the reason in holder; destroying
 * the object releases the lock.
 */
#include "platform/SetLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zentrove {

std::unique_ptr<SetLock> SetLock::acquire(const std::string& folder, const std::string& devicePath,
                                          const std::string& who, std::string& holder) {
    mkdir(folder.c_str(), 0700);
    std::string name;
    // "/dev/hidraw3" becomes "dev-hidraw3", a single file name inside the folder.
    for (char c : devicePath) name += (c == '/' || c == ':') ? '-' : c;
    while (!name.empty() && name[0] == '-') name.erase(0, 1);
    const std::string path = folder + "/" + name + ".lock";
    // Close-on-exec keeps a program started from here from inheriting the descriptor, and the lock
    // with it.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        holder = path + ": " + std::strerror(errno);
        return nullptr;
    }
    // Does not wait: a held lock fails at once.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        char text[128] = {};
        const ssize_t n = pread(fd, text, sizeof text - 1, 0);
        holder = n > 0 ? std::string(text, static_cast<std::size_t>(n)) : "another program";
        close(fd);
        return nullptr;
    }
    const std::string says = "pid " + std::to_string(getpid()) + ", " + who;
    // Emptied first, so a shorter text leaves no tail of the previous one.
    if (ftruncate(fd, 0) == 0) [[maybe_unused]] const ssize_t n = pwrite(fd, says.data(), says.size(), 0);
    return std::unique_ptr<SetLock>(new SetLock(fd));
}

SetLock::~SetLock() {
    // Emptied first: a reader of a stale file sees no holder.
    [[maybe_unused]] const int r = ftruncate(fd_, 0);
    close(fd_);
}

std::string lockFolder() {
    if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r != nullptr && *r == '/') return std::string(r) + "/zentrove";
    return "/tmp/zentrove-" + std::to_string(getuid());
}

}  // namespace zentrove
