// Atomic writes of a user's files on Windows, with the promises of platform/AtomicFile.h and
// Win32's own calls. A name that is a link (a reparse point) is refused, not followed, and the
// rename, through the temporary's own handle, replaces the file. New files get the folder's permissions: in the
// user's profile, the user's own.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Messages.h"
#include "platform/win32/Wide.h"

namespace zentrove {
namespace {

// Temporary files are named by this mark and six digits, not after the name they replace: a
// name near the system's limit still gets one, and one left by a killed write to any name is
// found by the next write into the folder. A writer's own is open without sharing from its
// creation until after the rename, so it cannot be deleted meanwhile: only files of writes that
// died are taken away.
constexpr std::wstring_view kTempMark = L".zentrove-tmp-";

void removeLeftovers(const std::filesystem::path& folder) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::wstring entry = e.path().filename().wstring();
        if (entry.size() != kTempMark.size() + 6 || entry.compare(0, kTempMark.size(), kTempMark) != 0) continue;
        const DWORD a = GetFileAttributesW(e.path().c_str());
        if (a != INVALID_FILE_ATTRIBUTES && (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0)
            DeleteFileW(e.path().c_str());
    }
}

// Renames the file through its own handle: MoveFileEx would open it again, which the handle's
// no-sharing refuses, and closing it first would let a cleaner delete it.
bool renameOpenFile(HANDLE h, const std::filesystem::path& to) {
    const std::wstring name = to.wstring();
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    return SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != 0;
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view content, std::string& error) {
    const std::filesystem::path target(win32::wide(path));
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : L".";
    if (!makePrivateFolders(win32::utf8(folder.wstring()), error)) return false;
    const DWORD a = GetFileAttributesW(target.c_str());
    if (a != INVALID_FILE_ATTRIBUTES) {
        if ((a & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            // TRANSLATORS: %1 is the path given.
            error = tr("%1: is a link; give the file itself, it is not replaced", path);
            return false;
        }
        if ((a & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            error = tr("%1: exists and is not a regular file", path);
            return false;
        }
    }
    removeLeftovers(folder);
    std::filesystem::path temp;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        wchar_t suffix[8];
        swprintf(suffix, 8, L"%06u", (GetTickCount() + attempt * 7919u + GetCurrentProcessId()) % 1000000u);
        temp = folder / (std::wstring(kTempMark) + suffix);
        h = CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (h == INVALID_HANDLE_VALUE) {
        error = path + ": " + win32::errorText(GetLastError());
        return false;
    }
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < content.size()) {
        DWORD n = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1u << 20));
        ok = WriteFile(h, content.data() + done, chunk, &n, nullptr) && n > 0;
        done += n;
    }
    ok = ok && FlushFileBuffers(h);
    const DWORD writeError = ok ? 0 : GetLastError();
    if (!ok) {
        error = win32::utf8(temp.wstring()) + ": " + win32::errorText(writeError);
        CloseHandle(h);
        DeleteFileW(temp.c_str());
        return false;
    }
    std::error_code ec;
    const std::filesystem::path whole = std::filesystem::absolute(target, ec);
    if (ec || !renameOpenFile(h, whole)) {
        error = path + ": " + (ec ? ec.message() : win32::errorText(GetLastError()));
        CloseHandle(h);
        DeleteFileW(temp.c_str());
        return false;
    }
    FlushFileBuffers(h);  // its metadata, the new name among them, as MoveFileEx's write-through
    CloseHandle(h);
    return true;
}

bool makePrivateFolders(const std::string& folder, std::string& error) {
    std::error_code ec;
    const std::filesystem::path w(win32::wide(folder));
    std::filesystem::create_directories(w, ec);
    if (ec) {
        error = win32::utf8(w.wstring()) + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace zentrove
