#pragma once
// Where the command line's output goes. On Linux the program's standard streams are the
// terminal's already; the Windows program is a window program, which has no console of its own:
// it writes to the console of the command prompt it was started from, when there is one.
#include <string>
#include <vector>

namespace zentrove {

// Before anything else. Windows: the console of the command prompt, when there is one. Linux:
// standard descriptors the caller closed are opened on /dev/null, so that no file the program
// opens takes their number; a write past the file-size limit (ulimit -f) fails with EFBIG and
// is told like any failed write, instead of SIGXFSZ ending the program without a word.
void setUpProcess();
// The program's arguments after its name, in UTF-8.
std::vector<std::string> programArguments(int argc, char** argv);

}  // namespace zentrove
