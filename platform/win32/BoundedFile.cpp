// Bounded reads of a user's files on Windows, with the promises of platform/BoundedFile.h: a
// name that is a folder, a device or a pipe is refused, and nothing past the bound is read.
#include <string>

#include "platform/BoundedFile.h"
#include "platform/Messages.h"
#include "platform/win32/Wide.h"

namespace zentrove {

bool readBoundedFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& error,
                     bool* missing) {
    HANDLE h = CreateFileW(win32::wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const DWORD openError = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (missing != nullptr) *missing = openError == ERROR_FILE_NOT_FOUND || openError == ERROR_PATH_NOT_FOUND;
    if (h == INVALID_HANDLE_VALUE) {
        // TRANSLATORS: %1 is a path, %2 the system's reason.
        error = tr("%1: cannot be read (%2)", path, win32::errorText(openError));
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const DWORD type = GetFileType(h);
    const bool known = type == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info);
    if (!known || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        // TRANSLATORS: %1 is the path of a file that was to be read.
        error = known                     ? tr("%1: is a folder, not a file", path)
                : type == FILE_TYPE_CHAR ? tr("%1: is a device, not a regular file", path)
                : type == FILE_TYPE_PIPE ? tr("%1: is a pipe, not a regular file", path)
                                         : tr("%1: is not a regular file", path);
        CloseHandle(h);
        return false;
    }
    // TRANSLATORS: %1 is a path, %2 a number of bytes.
    const std::string tooLarge = tr("%1: is larger than %2 bytes", path, maxBytes);
    const unsigned long long size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > maxBytes) {
        error = tooLarge;
        CloseHandle(h);
        return false;
    }
    text.clear();
    char buffer[4096];
    while (true) {
        DWORD n = 0;
        if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr)) {
            error = tr("%1: cannot be read (%2)", path, win32::errorText(GetLastError()));
            CloseHandle(h);
            return false;
        }
        if (n == 0) break;
        if (text.size() + n > maxBytes) {
            error = tooLarge;
            CloseHandle(h);
            return false;
        }
        text.append(buffer, n);
    }
    CloseHandle(h);
    return true;
}

}  // namespace zentrove
