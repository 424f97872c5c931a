/*
 * Reads a whole regular file into a string, refusing one above a byte limit. The kind and size are
 * taken from the open descriptor, not the path, so what is tested is what is then read. The size
 * is tested before reading and again against the running total.
 */
#include "platform/BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zentrove {
namespace {

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder, not a file";
    if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
    if (S_ISSOCK(mode)) return "a socket, not a regular file";
    return "not a regular file";
}

}  // namespace

bool readBoundedFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& error,
                     bool* missing) {
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // Must come straight after open, while errno is still its own. A file that exists but cannot
    // be opened gives false here and still fails below.
    if (missing != nullptr) *missing = fd < 0 && errno == ENOENT;
    if (fd < 0) {
        error = path + ": cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path + ": is " + kindOf(st.st_mode);
        close(fd);
        return false;
    }
    const std::string tooLarge = path + ": is larger than " + std::to_string(maxBytes) + " bytes";
    if (static_cast<std::size_t>(st.st_size) > maxBytes) {
        error = tooLarge;
        close(fd);
        return false;
    }
    // Earlier failures leave the caller's text as it was; a later one leaves the part read so far.
    text.clear();
    // With maxBytes 10000, reads of 4096, 4096 and 1808 bytes reach exactly 10000 and pass; 1809
    // in the last would be refused.
    char buffer[4096];
    while (true) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = path + ": cannot be read (" + std::strerror(errno) + ")";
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
