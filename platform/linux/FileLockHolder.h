#pragma once
// Linux: who holds an advisory lock (flock) on an open file, from /proc/locks, which names every
// lock by its holder's pid and the file's device and inode, for every user's processes.
#include <string>

namespace zentrove {

// "pid 4242, zentrove" (the holder's command name), or "" when /proc/locks names no holder.
std::string flockHolderOf(int fd);

}  // namespace zentrove
