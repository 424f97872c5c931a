/*
 * Picks the user's state, configuration and lock folders from the XDG variables, falling back to
 * HOME or /tmp; it creates none of them.
 */
#include "platform/UserFolders.h"

#include <unistd.h>

#include <cstdlib>

namespace zentrove {
namespace {

std::string xdg(const char* variable, const char* underHome) {
    // An empty or relative value counts as unset, so the fallback is used.
    if (const char* v = std::getenv(variable); v != nullptr && *v == '/') return v;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + underHome;
}

}  // namespace

std::string userStateHome() { return xdg("XDG_STATE_HOME", "/.local/state"); }
std::string userConfigHome() { return xdg("XDG_CONFIG_HOME", "/.config"); }

std::string userLockFolder() {
    if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r != nullptr && *r == '/') return std::string(r) + "/zentrove";
    return "/tmp/zentrove-" + std::to_string(getuid());
}

}  // namespace zentrove
