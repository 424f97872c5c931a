#pragma once
// Renaming a user's file without ever replacing another: the system refuses the rename when the
// new name exists, so a file that appeared there after any check of ours is kept.
#include <string>

namespace zentrove {

// `from` renamed `to`; false and a one-line `error` on failure, `exists` set when it failed
// because `to` exists.
bool renameWithoutReplacing(const std::string& from, const std::string& to, std::string& error, bool* exists = nullptr);

}  // namespace zentrove
