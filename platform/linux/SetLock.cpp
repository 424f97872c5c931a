#include "platform/SetLock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/BoundedFile.h"
#include "platform/Messages.h"
#include "platform/linux/FileLockHolder.h"
#include "platform/Printable.h"

namespace zentrove {
namespace {

std::string lockPath(const std::string& folder, const std::string& devicePath) {
    std::string name;
    for (char c : devicePath) name += (c == '/' || c == ':') ? '-' : c;
    while (!name.empty() && name[0] == '-') name.erase(0, 1);
    return folder + "/" + name + ".lock";
}

// The folder, created 0700 when missing; refused when it is a link, not ours, or open to others.
bool privateFolder(const std::string& folder, std::string& why) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        // TRANSLATORS: %1 is a folder's path, %2 the system's reason. The lock folder holds the
        // files by which programs tell each other that they use a pedal set.
        why = tr("the lock folder %1 cannot be made: %2", folder, std::strerror(errno));
        return false;
    }
    struct stat st{};
    if (lstat(folder.c_str(), &st) != 0) {
        why = tr("the lock folder %1: %2", folder, std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        why = tr("the lock folder %1 is not a folder (a link or a file); it cannot be used", folder);
    } else if (st.st_uid != getuid()) {
        // TRANSLATORS: %1 is a folder's path, %2 the number of the user it belongs to.
        why = tr("the lock folder %1 belongs to another user (uid %2); it cannot be used", folder,
                 static_cast<unsigned>(st.st_uid));
    } else if ((st.st_mode & 077) != 0) {
        char mode[16];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        // TRANSLATORS: %1 is a folder's path, %2 its permissions in octal ("0755").
        why = tr("the lock folder %1 is open to other users (mode %2, not 0700); it cannot be used", folder, mode);
    } else {
        return true;
    }
    return false;
}

// The holder's line, up to its end of line. A holder writes it right after it took the lock, and
// a released lock's file is empty: a file still empty after a moment names no zentrove holder.
std::string holderText(int fd) {
    std::string says;
    for (int attempt = 0; attempt < 100 && says.empty(); ++attempt) {
        if (attempt > 0) usleep(1000);
        char text[128] = {};
        const ssize_t n = pread(fd, text, sizeof text - 1, 0);
        says = n > 0 ? std::string(text, static_cast<std::size_t>(n)) : "";
        says = says.substr(0, says.find('\n'));
    }
    return says.empty() ? tr("another program") : printable(says);
}

// "pid 4242, zentrove": the process's command name beside its pid.
std::string processText(long pid) {
    std::string comm, error;
    readBoundedFile("/proc/" + std::to_string(pid) + "/comm", 64, comm, error);
    comm = printable(comm.substr(0, comm.find('\n')));
    return "pid " + std::to_string(pid) + (comm.empty() ? "" : ", " + comm);
}

// The holder's line when the process it names still holds the lock. A reader that ended while
// another reader went on leaves its line behind (only the last one empties the file): then the
// holder /proc/locks names is told instead. Where /proc/locks cannot be read, a line whose
// process is gone names nobody.
std::string namedHolder(int fd) {
    const std::string says = holderText(fd);
    long named = 0;
    if (says.rfind("pid ", 0) == 0) named = std::strtol(says.c_str() + 4, nullptr, 10);
    if (named <= 0) return says;
    bool readable = false;
    const std::vector<long> holders = flockHolderPids(fd, &readable);
    if (!readable) return kill(static_cast<pid_t>(named), 0) == 0 || errno != ESRCH ? says : tr("another program");
    // No holder left: released since the refusal, by the one the line names most likely.
    if (holders.empty() || std::find(holders.begin(), holders.end(), named) != holders.end()) return says;
    return processText(holders[0]);
}

}  // namespace

SetLock::Result SetLock::acquire(const std::string& folder, const std::string& devicePath, const std::string& who,
                                 Access access) {
    Result r;
    if (!privateFolder(folder, r.why)) return r;
    const std::string path = lockPath(folder, devicePath);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        // TRANSLATORS: %1 is a file's path, %2 the system's reason.
        r.why = tr("the lock file %1 cannot be used: %2", path, std::strerror(errno));
        return r;
    }
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
        r.why = tr("the lock file %1 is not a regular file of this user's; it cannot be used", path);
        close(fd);
        return r;
    }
    const bool exclusive = access == Access::Write;
    if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        r.inUse = errno == EWOULDBLOCK;
        r.why = r.inUse ? namedHolder(fd) : tr("the lock file %1: %2", path, std::strerror(errno));
        close(fd);
        return r;
    }
    // A writer names itself; a reader only when no other reader already does.
    const std::string says = "pid " + std::to_string(getpid()) + ", " + who + "\n";
    char first = 0;
    if ((exclusive || pread(fd, &first, 1, 0) <= 0) &&
        pwrite(fd, says.data(), says.size(), 0) == static_cast<ssize_t>(says.size()))
        [[maybe_unused]] const int t = ftruncate(fd, static_cast<off_t>(says.size()));
    r.lock.reset(new SetLock(fd, exclusive));
    return r;
}

std::string SetLock::holderOf(const std::string& folder, const std::string& devicePath) {
    const std::string path = lockPath(folder, devicePath);
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return "";
    struct stat st{};
    std::string holder;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !flockHolderOf(fd).empty()) holder = namedHolder(fd);
    close(fd);
    return holder;
}

std::vector<long> flockHolderPids(int fd, bool* readable) {
    std::vector<long> pids;
    struct stat st{};
    std::string locks, error;
    const bool read = fstat(fd, &st) == 0 && readBoundedFile("/proc/locks", 1 << 20, locks, error);
    if (readable != nullptr) *readable = read;
    if (!read) return pids;
    // "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF"; waiters' lines begin "1: -> FLOCK".
    char id[64];
    std::snprintf(id, sizeof id, " %02x:%02x:%llu ", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    std::size_t at = 0;
    while ((at = locks.find(id, at)) != std::string::npos) {
        const std::size_t begin = locks.rfind('\n', at) + 1;  // npos + 1 is 0: the first line
        const std::string line = locks.substr(begin, at - begin);
        at += std::strlen(id);
        if (line.find("->") != std::string::npos || line.find("FLOCK") == std::string::npos) continue;
        const std::size_t pidAt = line.find_last_of(' ');
        const long pid = std::strtol(line.c_str() + pidAt + 1, nullptr, 10);
        if (pid > 0) pids.push_back(pid);
    }
    return pids;
}

std::string flockHolderOf(int fd) {
    const std::vector<long> pids = flockHolderPids(fd);
    return pids.empty() ? "" : processText(pids[0]);
}

SetLock::~SetLock() {
    // Emptied by the last holder, so that a stale file names nobody. A reader is the last when it
    // can take the lock alone.
    const auto fd = static_cast<int>(file_);
    if (exclusive_ || flock(fd, LOCK_EX | LOCK_NB) == 0) [[maybe_unused]] const int r = ftruncate(fd, 0);
    close(fd);
}


}  // namespace zentrove
