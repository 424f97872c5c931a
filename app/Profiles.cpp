/*
 * Keeps each profile as a JSON file whose name, less the extension, is the profile's name.
 * profilePath joins the name into a path unchecked, so callers pass new names through
 * profileNameProblem first. Reading, saving, deleting and renaming all build their paths there,
 * and scanProfiles applies the same name check to what it finds in the folder. Failures come back
 * as text in error rather than as exceptions from the file system calls.
 */
#include "app/Profiles.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/BoundedFile.h"
#include "platform/Printable.h"
#include "platform/Utf8.h"

namespace zentrove {

namespace {
constexpr std::size_t kMaxNameCharacters = 64;
constexpr std::string_view kExtension = ".json";

// The number of UTF-8 characters in `s`, or none when it is not UTF-8.
std::optional<std::size_t> utf8Length(const std::string& s) {
    std::size_t count = 0;
    bool valid = true;
    // The loop does not step i itself: nextCodePoint moves it past one character, so a two-byte
    // letter adds one to count.
    for (std::size_t i = 0; i < s.size(); ++count) nextCodePoint(s, i, &valid);
    if (!valid) return std::nullopt;
    return count;
}
}  // namespace

// Returns the first problem found. The order matters: the empty check comes first because front()
// and back() need a character, and the UTF-8 check comes before the byte loop. In valid UTF-8 the
// bytes of a longer character are all 0x80 or above, so none can be mistaken for a slash or
// another ASCII character.
std::string profileNameProblem(const std::string& name) {
    if (name.empty()) return "a profile needs a name";
    const auto length = utf8Length(name);
    if (!length) return "a profile's name must be UTF-8 text";
    if (*length > kMaxNameCharacters) return "a profile's name has at most 64 characters";
    for (const char ch : name) {
        // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20,
        // refusing every accented letter.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) return "a profile's name has no control characters";
        if (std::string_view("/\\:*?\"<>|").find(ch) != std::string_view::npos)
            return "a profile's name has none of / \\ : * ? \" < > |";
    }
    // C1 controls (U+0080..U+009F) are two bytes C2 80..C2 9F.
    for (std::size_t i = 0; i + 1 < name.size(); ++i)
        if (static_cast<unsigned char>(name[i]) == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0)
            return "a profile's name has no control characters";
    if (name.front() == '.' || name.front() == ' ') return "a profile's name does not start with a dot or a space";
    if (name.back() == '.' || name.back() == ' ') return "a profile's name does not end with a dot or a space";
    return {};
}

std::string profileFolder(const std::string& configHome) { return configHome + "/zentrove/profiles"; }

std::string profilePath(const std::string& configHome, const std::string& name) {
    return profileFolder(configHome) + "/" + name + std::string(kExtension);
}

std::optional<SettingsFile> readProfile(const std::string& configHome, const std::string& name, std::string& error,
                                        std::vector<std::string>* warnings) {
    const std::string path = profilePath(configHome, name);
    std::string text;
    bool missing = false;
    if (!readBoundedFile(path, kMaxSettingsBytes, text, error, &missing)) {
        // Replaces the reader's message only for a missing file; other failures, such as a file
        // over the size limit, keep their own.
        if (missing) error = "there is no profile '" + printable(name) + "'";
        return std::nullopt;
    }
    auto settings = parseSettingsFile(text, error, warnings);
    if (!settings) error = printable(path) + ": " + error;
    return settings;
}

bool profileExists(const std::string& configHome, const std::string& name) {
    std::error_code ec;
    // symlink_status does not follow links, so a link to a missing file still counts as a profile
    // and its name as taken. u8path is used because the name is UTF-8, which a narrow path on
    // Windows need not be.
    return std::filesystem::exists(std::filesystem::symlink_status(std::filesystem::u8path(profilePath(configHome, name)), ec));
}

bool saveProfile(const std::string& configHome, const std::string& name, const SettingsFile& settings, std::string& error) {
    return writeFileAtomically(profilePath(configHome, name), formatSettingsFile(settings), error);
}

bool deleteProfile(const std::string& configHome, const std::string& name, std::string& error) {
    if (!profileExists(configHome, name)) {
        error = "there is no profile '" + printable(name) + "'";
        return false;
    }
    const std::string path = profilePath(configHome, name);
    std::error_code ec;
    // If the file vanished after the check above, remove reports no error and the call still
    // returns true: the profile is gone either way.
    std::filesystem::remove(std::filesystem::u8path(path), ec);
    if (ec) error = printable(path) + ": " + ec.message();
    return !ec;
}

bool renameProfile(const std::string& configHome, const std::string& name, const std::string& to, std::string& error) {
    if (!profileExists(configHome, name)) {
        error = "there is no profile '" + printable(name) + "'";
        return false;
    }
    // Needed because a POSIX rename silently replaces an existing target.
    if (profileExists(configHome, to)) {
        error = "there is a profile '" + printable(to) + "' already; nothing renamed";
        return false;
    }
    const std::string path = profilePath(configHome, name);
    std::error_code ec;
    std::filesystem::rename(std::filesystem::u8path(path), std::filesystem::u8path(profilePath(configHome, to)), ec);
    if (ec) error = printable(path) + ": " + ec.message();
    return !ec;
}

std::vector<Profile> scanProfiles(const std::string& configHome) {
    std::vector<Profile> found;
    std::error_code ec;
    // A folder that cannot be opened, for instance because no profile was ever saved, sets ec and
    // gives an empty list. An error midway ends the scan and keeps what was found so far.
    for (std::filesystem::directory_iterator it(profileFolder(configHome), ec), end; !ec && it != end; it.increment(ec)) {
        const std::u8string u8 = it->path().filename().u8string();
        const std::string file(u8.begin(), u8.end());
        // The size test drops a file called just ".json", which would leave an empty name;
        // "drift.json" passes and becomes "drift".
        if (file.size() <= kExtension.size() || !file.ends_with(kExtension)) continue;
        Profile p;
        p.name = file.substr(0, file.size() - kExtension.size());
        if (!profileNameProblem(p.name).empty()) continue;
        // An unreadable profile stays in the list, with no settings and the reason in problem, so
        // that it can be shown and deleted.
        p.settings = readProfile(configHome, p.name, p.problem);
        found.push_back(std::move(p));
    }
    // Directory order is unspecified. This compares bytes, so "Zebra" comes before "alpha".
    std::sort(found.begin(), found.end(), [](const Profile& a, const Profile& b) { return a.name < b.name; });
    return found;
}

}  // namespace zentrove
