#include "platform/Console.h"

#include <cstdio>

#include "platform/win32/Wide.h"

namespace zentrove {

void attachParentConsole() {
    // Streams the caller redirected (to a file, a pipe) stay where they are.
    if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    FILE* f = nullptr;
    freopen_s(&f, "CONOUT$", "w", stdout);
    freopen_s(&f, "CONOUT$", "w", stderr);
    SetConsoleOutputCP(CP_UTF8);
}

}  // namespace zentrove
