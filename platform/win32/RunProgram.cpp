#include "platform/RunProgram.h"

#include "platform/Messages.h"
#include "platform/win32/Wide.h"

namespace zentrove {
namespace {

// One argument as the C runtime and CommandLineToArgvW read it back: in quotes when it is empty
// or holds a space, a tab or a quote; backslashes doubled where a quote follows them.
std::wstring quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring q = L"\"";
    for (std::size_t i = 0;; ++i) {
        std::size_t backslashes = 0;
        while (i < arg.size() && arg[i] == L'\\') {
            ++backslashes;
            ++i;
        }
        if (i == arg.size()) {
            q.append(backslashes * 2, L'\\');
            break;
        }
        if (arg[i] == L'"') q.append(backslashes * 2 + 1, L'\\');
        else q.append(backslashes, L'\\');
        q.push_back(arg[i]);
    }
    q.push_back(L'"');
    return q;
}

// Ctrl+C and Ctrl+Break reach every program of the console, the child included: this one waits.
// (A handler, not SetConsoleCtrlHandler(nullptr, TRUE), which the child would inherit.)
BOOL WINAPI keepWaiting(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE; }

}  // namespace

int runProgram(const std::vector<std::string>& argv, std::string& error) {
    if (argv.empty() || argv[0].empty()) {
        error = tr("no command to run");
        return 127;
    }
    std::wstring line;
    for (const std::string& a : argv) line += (line.empty() ? L"" : L" ") + quoted(win32::wide(a));
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // Streams redirected to a file or a pipe are handed on; a console the child shares anyway.
    BOOL inherit = FALSE;
    HANDLE handles[3] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE)};
    if (handles[1] != nullptr && handles[1] != INVALID_HANDLE_VALUE && GetFileType(handles[1]) != FILE_TYPE_UNKNOWN &&
        GetFileType(handles[1]) != FILE_TYPE_CHAR) {
        for (HANDLE h : handles)
            if (h != nullptr && h != INVALID_HANDLE_VALUE) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = handles[0];
        startup.hStdOutput = handles[1];
        startup.hStdError = handles[2];
        inherit = TRUE;
    }
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, inherit, 0, nullptr, nullptr, &startup, &process)) {
        // TRANSLATORS: %1 is a command's name, %2 the system's reason.
        error = tr("cannot run '%1': %2", argv[0], win32::errorText(GetLastError()));
        return 127;
    }
    CloseHandle(process.hThread);
    SetConsoleCtrlHandler(keepWaiting, TRUE);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    SetConsoleCtrlHandler(keepWaiting, FALSE);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

}  // namespace zentrove
