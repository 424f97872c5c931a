#include "platform/RenameFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zentrove {

bool renameWithoutReplacing(const std::string& from, const std::string& to, std::string& error, bool* exists) {
    int result = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    // A file system without the flag: a hard link is refused on an existing name just the same,
    // and then the old name is taken away (or the new one, when that fails).
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        result = link(from.c_str(), to.c_str());
        if (result == 0 && unlink(from.c_str()) != 0) {
            const int e = errno;
            unlink(to.c_str());
            errno = e;
            result = -1;
        }
    }
    if (exists != nullptr) *exists = result != 0 && errno == EEXIST;
    if (result == 0) return true;
    error = from + ": " + std::strerror(errno);
    return false;
}

}  // namespace zentrove
