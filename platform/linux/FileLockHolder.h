#pragma once
// Linux: who holds an advisory lock (flock) on an open file, from /proc/locks, which names every
// lock by its holder's pid and the file's device and inode, for every user's processes.
#include <string>
#include <vector>

namespace zentrove {

// "pid 4242, zentrove" (the holder's command name), or "" when /proc/locks names no holder.
std::string flockHolderOf(int fd);
// The pids of every holder of a lock on the file; `readable` false when /proc/locks is not.
std::vector<long> flockHolderPids(int fd, bool* readable = nullptr);

}  // namespace zentrove
