#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace zentrove {
namespace {

bool fail(std::string& error, const std::string& what) {
    error = what + ": " + std::strerror(errno);
    return false;
}

// Temporary files are named by this mark and six random characters, not after the name they
// replace: a name near the system's limit still gets one, and one left by a killed write to any
// name is found by the next write into the folder. A writer holds a lock on its temporary file
// until the rename, so only files of writes that died are taken away.
constexpr std::string_view kTempMark = ".zentrove-tmp-";

void removeLeftovers(const std::filesystem::path& folder) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string entry = e.path().filename().string();
        if (entry.size() != kTempMark.size() + 6 || !entry.starts_with(kTempMark)) continue;
        const int fd = open(e.path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) continue;
        struct stat st{};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid() && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(e.path().c_str());
        close(fd);
    }
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view content, std::string& error) {
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = folder.string() + ": " + ec.message();
        return false;
    }
    mode_t mode = 0600;
    struct stat st{};
    if (lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            std::error_code e;
            const auto points = std::filesystem::read_symlink(target, e);
            error = path + ": is a symbolic link" + (e ? "" : " to " + points.string()) +
                    "; give the file itself, it is not replaced";
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            error = path + ": exists and is not a regular file";
            return false;
        }
        mode = st.st_mode & 07777;
    }
    removeLeftovers(folder);
    std::string temp = (folder / (std::string(kTempMark) + "XXXXXX")).string();
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return fail(error, path);
    flock(fd, LOCK_EX);  // new and ours alone: it cannot be held by another
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fail(error, path);
            close(fd);
            unlink(temp.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (fchmod(fd, mode) != 0 || fsync(fd) != 0) {
        fail(error, path);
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
    if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

}  // namespace zentrove
