#pragma once
// The user's folders, by the XDG base directory rules: a variable counts when it holds an
// absolute path; otherwise the default under $HOME.
#include <string>

namespace zentrove {

std::string userStateHome();   // $XDG_STATE_HOME, or ~/.local/state (backups, the demo set's memory)
std::string userConfigHome();  // $XDG_CONFIG_HOME, or ~/.config (the config file)
// The folder of the sets' lock files: $XDG_RUNTIME_DIR/zentrove, or /tmp/zentrove-<uid> without
// a runtime folder.
std::string userLockFolder();
#ifdef _WIN32
// Windows: the folder of the devices' own locks, shared by every user of the machine.
std::string machineLockFolder();
#endif

}  // namespace zentrove
