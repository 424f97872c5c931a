// zentrove.com, the program for a console. zentrove.exe is a window program: cmd and PowerShell
// start it without waiting, so a command's output would come after the next prompt and its exit
// status would be lost. cmd tries .COM before .EXE, so `zentrove info` runs this console program,
// which starts zentrove.exe from its own folder with the same arguments and standard handles,
// waits for it and ends with its exit status. It links nothing of the program but Win32.
#include <windows.h>

#include <string>

namespace {

// The command line after the program's own name, split off as CommandLineToArgvW does (the name
// ends at its closing quote, or else at the first blank), so that zentrove.exe reads the same
// arguments, quotes and backslashes untouched.
const wchar_t* afterProgramName(const wchar_t* s) {
    if (*s == L'"') {
        ++s;
        while (*s != L'\0' && *s++ != L'"') {
        }
    } else {
        while (*s != L'\0' && *s != L' ' && *s != L'\t') ++s;
    }
    while (*s == L' ' || *s == L'\t') ++s;
    return s;
}

std::wstring ownPath() {
    std::wstring path(MAX_PATH, L'\0');
    while (path.size() <= 32768) {
        DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);  // cut short: a long path
    }
    return {};
}

// A copy of a standard handle that the child inherits (a console's, a file's, a pipe's), or the
// handle as it is when there is none or it cannot be copied.
HANDLE inheritable(DWORD which) {
    HANDLE h = GetStdHandle(which);
    HANDLE copy = nullptr;
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return h;
    if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) return h;
    return copy;
}

void tell(const std::wstring& text) {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0, written = 0;
    if (GetConsoleMode(err, &mode)) {
        WriteConsoleW(err, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return;
    std::string utf8(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n, nullptr, nullptr);
    WriteFile(err, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

std::wstring systemMessage(DWORD code) {
    wchar_t* text = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n > 0 && text != nullptr ? std::wstring(text, n) : L"error " + std::to_wstring(code);
    if (text != nullptr) LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
        message.pop_back();
    return message;
}

// Ctrl+C and Ctrl+Break reach zentrove.exe as well, attached to this console: it decides whether
// to end, and this waits to pass its status on.
BOOL WINAPI onControl(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE; }

}  // namespace

int main() {
    std::wstring exe = ownPath();
    exe.resize(exe.find_last_of(L"\\/") == std::wstring::npos ? 0 : exe.find_last_of(L"\\/") + 1);
    exe += L"zentrove.exe";
    std::wstring arguments = afterProgramName(GetCommandLineW());
    std::wstring commandLine = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);

    SetConsoleCtrlHandler(onControl, TRUE);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable(STD_INPUT_HANDLE);
    startup.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
    startup.hStdError = inheritable(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    // The full path as the application name: no search of the current folder or PATH.
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child)) {
        tell(L"zentrove: " + exe + L" could not be started: " + systemMessage(GetLastError()) + L"\r\n");
        return 1;
    }
    CloseHandle(child.hThread);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hProcess);
    return static_cast<int>(status);
}
