#pragma once
// Writing a user's file so that it is never half-written: a temporary file beside it, flushed to
// the disk, then renamed over the name (and the folder flushed), so the name holds either the
// old content or the whole new one.
#include <string>
#include <string_view>

namespace zentrove {

// Creates missing folders as makePrivateFolders does. A new file is made 0600 (what we write describes one person's
// device); a file that exists keeps its mode. A name that is a symbolic link, or anything but a
// regular file, is refused rather than replaced. Temporary files that an earlier, killed write
// left beside the name are removed. On failure returns false and a one-line reason; nothing is
// left behind under the name.
bool writeFileAtomically(const std::string& path, std::string_view content, std::string& error);

// Makes `folder` and the missing ones above it, each 0700 whatever the umask: another user must
// not replace or add backups and profiles. A folder that exists keeps its mode. (Windows: as the
// system makes them, with the parent's permissions.) On failure returns false and a one-line reason.
bool makePrivateFolders(const std::string& folder, std::string& error);

}  // namespace zentrove
