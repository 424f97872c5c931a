#include "platform/RenameFile.h"

#include "platform/win32/Wide.h"

namespace zentrove {

bool renameWithoutReplacing(const std::string& from, const std::string& to, std::string& error, bool* exists) {
    // Without MOVEFILE_REPLACE_EXISTING the rename fails on a name that exists.
    const bool done = MoveFileExW(win32::wide(from).c_str(), win32::wide(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
    const DWORD e = done ? 0 : GetLastError();
    if (exists != nullptr) *exists = e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS;
    if (!done) error = from + ": " + win32::errorText(e);
    return done;
}

}  // namespace zentrove
