#include <algorithm>

#include "platform/Messages.h"
#include "platform/win32/Wide.h"

namespace zentrove {

// LANGUAGE, as on Linux, to try a language without changing Windows'; then the user's display
// language ("ja-JP").
std::vector<std::string> systemLanguages() {
    std::vector<std::string> languages;
    wchar_t list[256];
    const DWORD n = GetEnvironmentVariableW(L"LANGUAGE", list, 256);
    if (n > 0 && n < 256) {
        std::string rest = win32::utf8(std::wstring(list, n));
        std::size_t at = 0;
        while (at <= rest.size()) {
            const std::size_t end = std::min(rest.find(':', at), rest.size());
            if (end > at) languages.push_back(rest.substr(at, end - at));
            at = end + 1;
        }
    }
    wchar_t name[LOCALE_NAME_MAX_LENGTH];
    if (LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) > 0)
        languages.push_back(win32::utf8(name));
    return languages;
}

}  // namespace zentrove
