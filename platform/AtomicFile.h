#pragma once
// Writing a user's file so that it is never half-written: a temporary file beside it, flushed to
// the disk, then renamed over the name (and the folder flushed), so the name holds either the
// old content or the whole new one.
#include <string>
#include <string_view>

namespace zentrove {

// Creates missing folders. A new file is made 0600 (what we write describes one person's
// device); a file that exists keeps its mode. A name that is a symbolic link, or anything but a
// regular file, is refused rather than replaced. Temporary files that an earlier, killed write
// left beside the name are removed. On failure returns false and a one-line reason; nothing is
// left behind under the name.
bool writeFileAtomically(const std::string& path, std::string_view content, std::string& error);

}  // namespace zentrove
