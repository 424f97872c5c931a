#include "platform/linux/ThreadPosts.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace zentrove {

ThreadPosts::~ThreadPosts() {
    if (fd_ >= 0) close(fd_);
}

bool ThreadPosts::open(std::string& error) {
    fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd_ < 0) error = std::string("eventfd: ") + std::strerror(errno);
    return fd_ >= 0;
}

void ThreadPosts::post(Kind kind) {
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(kind);
    }
    const std::uint64_t one = 1;
    if (write(fd_, &one, sizeof one) < 0) {
        // The counter is full: the loop is already woken.
    }
}

std::vector<ThreadPosts::Kind> ThreadPosts::take() {
    std::uint64_t count = 0;
    if (read(fd_, &count, sizeof count) < 0) {
        // EAGAIN: nothing was posted since the last take.
    }
    std::lock_guard lock(mutex_);
    std::vector<Kind> taken;
    taken.swap(posted_);
    return taken;
}

}  // namespace zentrove
