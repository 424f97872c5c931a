#pragma once
// Reading a file that comes from outside (a settings file, a backup, the config): only a
// regular file, and only up to a size, so that a FIFO, a device or a huge file cannot hang the
// program or exhaust its memory.
#include <cstddef>
#include <string>

namespace zentrove {

// The whole file into `text`; false and "<path>: <why>" in `error` when it is missing,
// unreadable, not a regular file, or larger than `maxBytes`. `missing`, when given, says whether
// there was no file at all.
bool readBoundedFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& error,
                     bool* missing = nullptr);

}  // namespace zentrove
