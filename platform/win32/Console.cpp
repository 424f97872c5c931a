#include "platform/Console.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/Wide.h"

#include <shellapi.h>

namespace zentrove {

namespace {

// A console's handle, as zentrove.com passes its own on: this window program writes to that
// console (and gets its Ctrl+C) only once attached to it.
bool isConsole(HANDLE h) {
    DWORD mode = 0;
    return GetConsoleMode(h, &mode) != 0;
}

}  // namespace

void setUpProcess() {
    // Streams the caller redirected (to a file, a pipe) stay where they are. Started from cmd,
    // the program has no streams at all and takes the console for both.
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const bool none = GetFileType(out) == FILE_TYPE_UNKNOWN;
    const bool toOut = none || isConsole(out);
    const bool toErr = none || isConsole(GetStdHandle(STD_ERROR_HANDLE));
    if (!toOut && !toErr) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    FILE* f = nullptr;
    if (toOut) freopen_s(&f, "CONOUT$", "w", stdout);
    if (toErr) freopen_s(&f, "CONOUT$", "w", stderr);
    SetConsoleOutputCP(CP_UTF8);
}

std::vector<std::string> programArguments(int, char**) {
    // The C runtime's argv is in the ANSI code page; the wide command line has every name.
    std::vector<std::string> args;
    int n = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
    for (int i = 1; wide != nullptr && i < n; ++i) args.push_back(win32::utf8(wide[i]));
    if (wide != nullptr) LocalFree(wide);
    return args;
}

}  // namespace zentrove
