#pragma once
// One writer per pedal set at a time, across processes: an advisory lock (flock) on a file per
// set under $XDG_RUNTIME_DIR/zentrove, named after the set's node; the file says who holds it.
// Writers take it alone, readers share it with each other. The lock goes with the process, so
// a crash cannot leave a set locked.
//
// The folder must be this user's own and private (0700), and the lock file a regular file of
// this user's, opened without following a symbolic link: another local user cannot point it at
// a file of ours.
#include <cstdint>
#include <memory>
#include <string>

namespace zentrove {

class SetLock {
public:
    enum class Access { Read, Write };
    struct Result {
        std::unique_ptr<SetLock> lock;  // null when refused
        bool inUse = false;             // refused because another process holds the set
        std::string why;                // who holds it ("pid 123, the window"), or what is wrong
    };
    static Result acquire(const std::string& folder, const std::string& devicePath, const std::string& who,
                          Access access = Access::Write);
    // Who holds the set's lock, without taking it or creating anything; empty when nobody does.
    static std::string holderOf(const std::string& folder, const std::string& devicePath);
    ~SetLock();
    SetLock(const SetLock&) = delete;
    SetLock& operator=(const SetLock&) = delete;

private:
    // The open lock file: a file descriptor, or on Windows a HANDLE.
    SetLock(std::intptr_t file, bool exclusive) : file_(file), exclusive_(exclusive) {}
    std::intptr_t file_;
    bool exclusive_;
};

}  // namespace zentrove
