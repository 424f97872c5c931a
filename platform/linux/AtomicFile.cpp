#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/Messages.h"

namespace zentrove {
namespace {

bool fail(std::string& error, const std::string& what) {
    error = what + ": " + std::strerror(errno);
    return false;
}

// Temporary files are named by this mark and six random characters, not after the name they
// replace: a name near the system's limit still gets one, and one left by a killed write to any
// name is found by the next write into the folder. A writer holds a lock on its temporary file
// from its creation until after the rename, so only files of writes that died are taken away.
constexpr std::string_view kTempMark = ".zentrove-tmp-";

bool sameFile(int fd, const char* name) {
    struct stat held{}, named{};
    return fstat(fd, &held) == 0 && lstat(name, &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void removeLeftovers(const std::filesystem::path& folder) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string entry = e.path().filename().string();
        if (entry.size() != kTempMark.size() + 6 || !entry.starts_with(kTempMark)) continue;
        const int fd = open(e.path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) continue;
        // Locked, the file is a dead write's only if the name still holds it: the one opened may
        // have been removed by another cleaner and the name taken by a new, live write.
        struct stat st{};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid() && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            sameFile(fd, e.path().c_str()))
            unlink(e.path().c_str());
        close(fd);
    }
}

// 0, or mkdir's errno for `folder` after the missing folders above it were made.
int makeFolder(const std::filesystem::path& folder) {
    int e = mkdir(folder.c_str(), 0700) == 0 ? 0 : errno;
    if (e == ENOENT) {
        const std::filesystem::path parent = folder.parent_path();
        if (parent.empty() || parent == folder) return e;
        if (const int above = makeFolder(parent); above != 0) return above;
        e = mkdir(folder.c_str(), 0700) == 0 ? 0 : errno;
    }
    if (e == EEXIST) {
        struct stat st{};
        return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    }
    return e;
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view content, std::string& error) {
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    if (!makePrivateFolders(folder.string(), error)) return false;
    mode_t mode = 0600;
    struct stat st{};
    if (lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            std::error_code e;
            const auto points = std::filesystem::read_symlink(target, e);
            // TRANSLATORS: %1 is the path given, %2 where the link points.
            error = e ? tr("%1: is a symbolic link; give the file itself, it is not replaced", path)
                      : tr("%1: is a symbolic link to %2; give the file itself, it is not replaced", path, points.string());
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            error = tr("%1: exists and is not a regular file", path);
            return false;
        }
        mode = st.st_mode & 07777;
    }
    removeLeftovers(folder);
    std::string temp;
    int fd = -1;
    // A cleaner that opened the new file before it was locked may have removed it since: the
    // lock is ours once the name still holds our file.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = (folder / (std::string(kTempMark) + "XXXXXX")).string();
        fd = mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) return fail(error, path);
        if (flock(fd, LOCK_EX) == 0 && sameFile(fd, temp.c_str())) break;
        close(fd);
        fd = -1;
    }
    if (fd < 0) {
        // TRANSLATORS: the file is written to a temporary file first, which something else kept
        // removing.
        error = tr("%1: the temporary file was taken away every time", path);
        return false;
    }
    // Failed, the temporary is removed while still locked, then closed.
    auto failed = [&] {
        fail(error, path);
        unlink(temp.c_str());
        close(fd);
        return false;
    };
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return failed();
        done += static_cast<std::size_t>(n);
    }
    if (fchmod(fd, mode) != 0 || fsync(fd) != 0) return failed();
    // Renamed while still locked: closed before, it could be taken for a dead write's.
    if (rename(temp.c_str(), path.c_str()) != 0) return failed();
    close(fd);
    // The rename itself is on the disk only once the folder is.
    if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

bool makePrivateFolders(const std::string& folder, std::string& error) {
    if (const int e = makeFolder(folder); e != 0) {
        error = folder + ": " + std::strerror(e);
        return false;
    }
    return true;
}

}  // namespace zentrove
