#include "platform/Console.h"
#include "platform/SystemHelp.h"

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

// Windows opens a HID device for one program at a time when another holds it exclusively.
const char* permissionHelp() { return "close the program that holds the set, then try again"; }
const char* controllersKind() { return "HID devices"; }

}  // namespace zentrove
