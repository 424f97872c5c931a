#include <cstdlib>

#include "platform/Messages.h"

namespace zentrove {

// As gettext reads them, but LANGUAGE counts in the C locale too: `LANGUAGE=de zentrove` is
// what a user types to try a language.
std::vector<std::string> systemLanguages() {
    std::vector<std::string> languages;
    if (const char* list = std::getenv("LANGUAGE")) {
        std::string_view rest = list;
        while (!rest.empty()) {
            const std::size_t end = rest.find(':');
            if (end != 0) languages.emplace_back(rest.substr(0, end));
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            languages.emplace_back(value);
            break;
        }
    }
    return languages;
}

}  // namespace zentrove
