/*
 * Replaces a file's content by writing a temporary file, flushing it and renaming it over the
 * target. A failure at any step up to the rename removes the temporary file and leaves the old
 * content under the name.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace zentrove {
namespace {

// Reads errno, so it has to run before any cleanup call that could change it; close and unlink
// therefore follow it below.
bool fail(std::string& error, const std::string& what) {
    error = what + ": " + std::strerror(errno);
    return false;
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view content, std::string& error) {
    const std::filesystem::path target(path);
    std::error_code ec;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) {
        error = target.parent_path().string() + ": " + ec.message();
        return false;
    }
    // The temporary file sits in the target's folder because rename cannot cross file systems.
    // mkstemp fills in the X's in place, so temp then holds the real name.
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return fail(error, path);
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fail(error, temp);
            close(fd);
            unlink(temp.c_str());
            return false;
        }
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        done += static_cast<std::size_t>(n);
    }
    if (fsync(fd) != 0 || fchmod(fd, 0644) != 0) {
        fail(error, temp);
        close(fd);
        unlink(temp.c_str());
        return false;
    }
    close(fd);
    if (rename(temp.c_str(), path.c_str()) != 0) {
        fail(error, path);
        unlink(temp.c_str());
        return false;
    }
    // The rename itself is on the disk only once the folder is.
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

}  // namespace zentrove
