/*
 * Each call counts afresh from the system; a failed handle query or snapshot gives -1 on Windows,
 * while elsewhere an unreadable /proc directory throws.
 */
#include "support/TestSupport.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <tlhelp32.h>
#else
#include <filesystem>
#endif

namespace zentrove::test {

#ifdef _WIN32

int openHandleCount() {
    DWORD n = 0;
    return GetProcessHandleCount(GetCurrentProcess(), &n) ? static_cast<int>(n) : -1;
}

int threadCount() {
    // The snapshot spans the whole system's threads, hence the owner check below.
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE) return -1;
    int n = 0;
    THREADENTRY32 e{};
    // Thread32First fails unless dwSize is set.
    e.dwSize = sizeof e;
    for (BOOL more = Thread32First(snap, &e); more; more = Thread32Next(snap, &e))
        n += e.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snap);
    return n;
}

#else

namespace {
int countEntries(const char* dir) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}
}  // namespace

// Includes the descriptor the directory iteration itself holds, which cancels out between two
// counts.
int openHandleCount() { return countEntries("/proc/self/fd"); }
int threadCount() { return countEntries("/proc/self/task"); }

#endif

}  // namespace zentrove::test
