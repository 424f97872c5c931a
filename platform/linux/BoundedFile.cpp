#include "platform/BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Messages.h"

namespace zentrove {
namespace {

// TRANSLATORS: %1 is the path of a file that was to be read.
std::string notRegular(const std::string& path, mode_t mode) {
    if (S_ISDIR(mode)) return tr("%1: is a folder, not a file", path);
    if (S_ISFIFO(mode)) return tr("%1: is a FIFO, not a regular file", path);
    if (S_ISCHR(mode) || S_ISBLK(mode)) return tr("%1: is a device, not a regular file", path);
    if (S_ISSOCK(mode)) return tr("%1: is a socket, not a regular file", path);
    return tr("%1: is not a regular file", path);
}

}  // namespace

bool readBoundedFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& error,
                     bool* missing) {
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (missing != nullptr) *missing = fd < 0 && errno == ENOENT;
    if (fd < 0) {
        // TRANSLATORS: %1 is a path, %2 the system's reason.
        error = tr("%1: cannot be read (%2)", path, std::strerror(errno));
        return false;
    }
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = notRegular(path, st.st_mode);
        close(fd);
        return false;
    }
    // TRANSLATORS: %1 is a path, %2 a number of bytes.
    const std::string tooLarge = tr("%1: is larger than %2 bytes", path, maxBytes);
    if (static_cast<std::size_t>(st.st_size) > maxBytes) {
        error = tooLarge;
        close(fd);
        return false;
    }
    text.clear();
    char buffer[4096];
    while (true) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = tr("%1: cannot be read (%2)", path, std::strerror(errno));
            close(fd);
            return false;
        }
        if (n == 0) break;
        // A file that grows while it is read (or reports no size, as /proc does) is still bounded.
        if (text.size() + static_cast<std::size_t>(n) > maxBytes) {
            error = tooLarge;
            close(fd);
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return true;
}

}  // namespace zentrove
