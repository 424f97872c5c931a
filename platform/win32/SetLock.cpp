// The set's lock on Windows: LockFileEx on a file per set under %LOCALAPPDATA%\zentrove\locks.
// Windows byte-range locks are mandatory, so the lock covers one byte far past the holder's
// line, which others can then still read. The lock goes with the process.
#include "platform/SetLock.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Messages.h"
#include "platform/Printable.h"
#include "platform/win32/Wide.h"

namespace zentrove {
namespace {

constexpr DWORD kLockOffset = 0x7FFFFFF0;

std::string lockPath(const std::string& folder, const std::string& devicePath) {
    std::string name;
    for (char c : devicePath) name += (c == '/' || c == '\\' || c == ':' || c == '?' || c == '#' || c == '*') ? '-' : c;
    while (!name.empty() && name[0] == '-') name.erase(0, 1);
    if (name.size() > 150) name = name.substr(name.size() - 150);  // within the path limits
    return folder + "\\" + name + ".lock";
}

bool lockRange(HANDLE h, bool exclusive) {
    OVERLAPPED ov{};
    ov.Offset = kLockOffset;
    return LockFileEx(h, LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0), 0, 1, 0, &ov) != 0;
}

void unlockRange(HANDLE h) {
    OVERLAPPED ov{};
    ov.Offset = kLockOffset;
    UnlockFileEx(h, 0, 1, 0, &ov);
}

std::string readLine(HANDLE h) {
    std::string says;
    for (int attempt = 0; attempt < 100 && says.empty(); ++attempt) {
        if (attempt > 0) Sleep(1);
        char text[128] = {};
        OVERLAPPED ov{};
        DWORD n = 0;
        if (ReadFile(h, text, sizeof text - 1, &n, &ov) && n > 0) says.assign(text, n);
        says = says.substr(0, says.find('\n'));
    }
    // TRANSLATORS: who holds the pedal set when nothing names the holder, shown as in
    // "The pedal set is in use by another program (another program)".
    return says.empty() ? tr("another program") : printable(says);
}

// The holder's line, unless the process it names has ended: a reader that ended while another
// reader went on leaves its line behind (only the last one empties the file).
std::string namedHolder(HANDLE h) {
    const std::string says = readLine(h);
    const unsigned long pid = says.rfind("pid ", 0) == 0 ? std::strtoul(says.c_str() + 4, nullptr, 10) : 0;
    if (pid == 0) return says;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER ? tr("another program") : says;
    DWORD code = 0;
    const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
    return ended ? tr("another program") : says;
}

// A folder of ours: created when missing; refused when it is a link (a reparse point).
bool usableFolder(const std::string& folder, std::string& why) {
    const std::wstring w = win32::wide(folder);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(w), ec);
    const DWORD a = GetFileAttributesW(w.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) == 0 || (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // TRANSLATORS: %1 is a folder's path. The lock folder holds the files by which programs
        // tell each other that they use a pedal set.
        why = tr("the lock folder %1 is not a folder of its own (missing, a link or a file); it cannot be used", folder);
        return false;
    }
    return true;
}

HANDLE openLockFile(const std::string& path, DWORD creation, DWORD access = GENERIC_READ | GENERIC_WRITE) {
    return CreateFileW(win32::wide(path).c_str(), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, creation,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

SetLock::Result SetLock::acquire(const std::string& folder, const std::string& devicePath, const std::string& who,
                                 Access access) {
    Result r;
    if (!usableFolder(folder, r.why)) return r;
    const std::string path = lockPath(folder, devicePath);
    HANDLE h = openLockFile(path, OPEN_ALWAYS);
    // Another user's lock file in a shared folder can be locked (a read handle takes a lock too),
    // but not written: its holder line stays the other's.
    bool writable = true;
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        h = openLockFile(path, OPEN_EXISTING, GENERIC_READ);
        writable = false;
    }
    if (h == INVALID_HANDLE_VALUE) {
        // TRANSLATORS: %1 is a file's path, %2 the system's reason.
        r.why = tr("the lock file %1 cannot be used: %2", path, win32::errorText(GetLastError()));
        return r;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        r.why = tr("the lock file %1 is not a regular file; it cannot be used", path);
        CloseHandle(h);
        return r;
    }
    const bool exclusive = access == Access::Write;
    if (!lockRange(h, exclusive)) {
        const DWORD e = GetLastError();
        r.inUse = e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING;
        r.why = r.inUse ? namedHolder(h) : tr("the lock file %1: %2", path, win32::errorText(e));
        CloseHandle(h);
        return r;
    }
    // A writer names itself; a reader only when no other reader already does.
    const std::string says = "pid " + std::to_string(GetCurrentProcessId()) + ", " + who + "\n";
    char first = 0;
    DWORD n = 0;
    OVERLAPPED at0{};
    const bool named = ReadFile(h, &first, 1, &n, &at0) && n == 1;
    if (writable && (exclusive || !named)) {
        OVERLAPPED ov{};
        DWORD written = 0;
        if (WriteFile(h, says.data(), static_cast<DWORD>(says.size()), &written, &ov)) {
            LARGE_INTEGER end{};
            end.QuadPart = static_cast<LONGLONG>(says.size());
            if (SetFilePointerEx(h, end, nullptr, FILE_BEGIN)) SetEndOfFile(h);
        }
    }
    r.lock.reset(new SetLock(reinterpret_cast<std::intptr_t>(h), exclusive));
    return r;
}

std::string SetLock::holderOf(const std::string& folder, const std::string& devicePath) {
    HANDLE h = openLockFile(lockPath(folder, devicePath), OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) return "";
    // Windows tells a lock's holder only by refusing it: the lock is tried for a moment.
    std::string holder;
    if (lockRange(h, true)) unlockRange(h);
    else holder = namedHolder(h);
    CloseHandle(h);
    return holder;
}

SetLock::~SetLock() {
    HANDLE h = reinterpret_cast<HANDLE>(file_);
    // Emptied by the last holder, so that a stale file names nobody.
    if (exclusive_ || (unlockRange(h), lockRange(h, true))) {
        LARGE_INTEGER zero{};
        if (SetFilePointerEx(h, zero, nullptr, FILE_BEGIN)) SetEndOfFile(h);
    }
    CloseHandle(h);
}

}  // namespace zentrove
