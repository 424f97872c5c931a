#pragma once
// One writer per pedal set at a time, across processes: an advisory lock (flock) on a file per
// set under $XDG_RUNTIME_DIR/zentrove, named after the set's node; the file says who holds it.
// The lock goes with the process, so a crash cannot leave a set locked.
#include <memory>
#include <string>

namespace zentrove {

class SetLock {
public:
    // Null when another process holds the set's lock; `holder` then says who ("pid 123, the
    // window"), or why the lock file could not be used.
    static std::unique_ptr<SetLock> acquire(const std::string& folder, const std::string& devicePath,
                                            const std::string& who, std::string& holder);
    ~SetLock();
    SetLock(const SetLock&) = delete;
    SetLock& operator=(const SetLock&) = delete;

private:
    explicit SetLock(int fd) : fd_(fd) {}
    int fd_;
};

// $XDG_RUNTIME_DIR/zentrove, or /tmp/zentrove-<uid> without one.
std::string lockFolder();

}  // namespace zentrove
