#pragma once
// Another program run to its end as this one's child: the game that `zentrove profile apply
// NAME -- COMMAND` starts.
#include <string>
#include <vector>

namespace zentrove {

// Runs `argv` (its first word looked up in PATH), no shell in between, with this program's
// standard streams and environment, and waits for it to end. Its exit status; on Linux 128 + the
// signal that ended it, as shells give it; 127 and `error` when it cannot be started (or waited
// for). While it runs, the terminal's interrupt (Ctrl+C), which reaches the child as well, does
// not end this program; on Linux a SIGTERM or SIGHUP sent to this program is passed on to the child.
int runProgram(const std::vector<std::string>& argv, std::string& error);

}  // namespace zentrove
