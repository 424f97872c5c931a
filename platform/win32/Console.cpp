#include "platform/Console.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/Wide.h"

#include <shellapi.h>

namespace zentrove {

void setUpProcess() {
    // Streams the caller redirected (to a file, a pipe) stay where they are.
    if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    FILE* f = nullptr;
    freopen_s(&f, "CONOUT$", "w", stdout);
    freopen_s(&f, "CONOUT$", "w", stderr);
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
