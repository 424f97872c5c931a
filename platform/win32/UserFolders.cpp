// The user's folders on Windows: settings and backups under %LOCALAPPDATA% (this machine's),
// the config file under %APPDATA% (roaming), the locks under %LOCALAPPDATA%\zentrove\locks;
// the devices' own locks, which all users share, under %ProgramData%\zentrove\locks.
#include "platform/UserFolders.h"

#include "platform/win32/Wide.h"

namespace zentrove {
namespace {

std::string folder(const wchar_t* variable) {
    wchar_t value[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(variable, value, MAX_PATH);
    if (n > 0 && n < MAX_PATH) return win32::utf8(std::wstring(value, n));
    return ".";
}

}  // namespace

std::string userStateHome() { return folder(L"LOCALAPPDATA"); }
std::string userConfigHome() { return folder(L"APPDATA"); }
std::string userLockFolder() { return folder(L"LOCALAPPDATA") + "\\zentrove\\locks"; }
std::string machineLockFolder() { return folder(L"ProgramData") + "\\zentrove\\locks"; }

}  // namespace zentrove
