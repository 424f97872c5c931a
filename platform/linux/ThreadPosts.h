#pragma once
// What other threads post to a window's loop (a device change, a wake), in order, with the
// eventfd that wakes the loop's poll. post() is thread-safe; the rest belongs to the loop's
// thread.
#include <mutex>
#include <string>
#include <vector>

namespace zentrove {

class ThreadPosts {
public:
    enum Kind { DeviceChange, Wake };

    ThreadPosts() = default;
    ThreadPosts(const ThreadPosts&) = delete;
    ThreadPosts& operator=(const ThreadPosts&) = delete;
    ~ThreadPosts();

    bool open(std::string& error);
    int fd() const { return fd_; }
    void post(Kind kind);
    // What was posted since the last take, oldest first; resets the eventfd.
    std::vector<Kind> take();

private:
    int fd_ = -1;
    std::mutex mutex_;  // guards posted_
    std::vector<Kind> posted_;
};

}  // namespace zentrove
