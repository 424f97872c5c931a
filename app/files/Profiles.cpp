#include "app/files/Profiles.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/BoundedFile.h"
#include "platform/Messages.h"
#include "platform/Printable.h"
#include "platform/RenameFile.h"
#include "platform/Utf8.h"

namespace zentrove {

namespace {
constexpr std::size_t kMaxNameCharacters = 64;
constexpr std::string_view kExtension = ".json";
// A file's name holds 255 bytes (UTF-16 units on Windows, fewer than the bytes of UTF-8).
constexpr std::size_t kMaxNameBytes = 255 - kExtension.size();

// The number of UTF-8 characters in `s`, or none when it is not UTF-8.
std::optional<std::size_t> utf8Length(const std::string& s) {
    std::size_t count = 0;
    bool valid = true;
    for (std::size_t i = 0; i < s.size(); ++count) nextCodePoint(s, i, &valid);
    if (!valid) return std::nullopt;
    return count;
}

// Whether Windows takes the name for a device, whatever follows its first dot: CON, PRN, AUX,
// NUL, COM1..9 and LPT1..9 (also with the superscripts ¹ ² ³), in any case, spaces before the
// dot ignored.
bool windowsDeviceName(const std::string& name) {
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
    if (!base.starts_with("COM") && !base.starts_with("LPT")) return false;
    const std::string_view digit = std::string_view(base).substr(3);
    return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\xC2\xB9" || digit == "\xC2\xB2" ||
           digit == "\xC2\xB3";
}

// Marks, embeddings, overrides and isolates that turn the text's direction around, and the line
// and paragraph separators: a name with one reads otherwise than it is.
bool turnsOrBreaksText(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
           c == 0x2028 || c == 0x2029;
}

// Simple case folding of ASCII, Latin-1 and Latin Extended-A (µ, İ and ı stay as they are).
char32_t folded(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && c % 2 == 1) return c + 1;
    if (c == 0x178) return 0xFF;
    if (c == 0x17F) return 's';
    return c;
}

// The canonical decompositions of the small letters of Latin-1 and Latin Extended-A: a letter
// and one combining mark each.
struct Decomposed {
    char32_t letter;
    char base;
    char32_t mark;
};
constexpr Decomposed kDecomposed[] = {
    {0x00E0, 'a', 0x300}, {0x00E1, 'a', 0x301}, {0x00E2, 'a', 0x302}, {0x00E3, 'a', 0x303}, {0x00E4, 'a', 0x308},
    {0x00E5, 'a', 0x30A}, {0x00E7, 'c', 0x327}, {0x00E8, 'e', 0x300}, {0x00E9, 'e', 0x301}, {0x00EA, 'e', 0x302},
    {0x00EB, 'e', 0x308}, {0x00EC, 'i', 0x300}, {0x00ED, 'i', 0x301}, {0x00EE, 'i', 0x302}, {0x00EF, 'i', 0x308},
    {0x00F1, 'n', 0x303}, {0x00F2, 'o', 0x300}, {0x00F3, 'o', 0x301}, {0x00F4, 'o', 0x302}, {0x00F5, 'o', 0x303},
    {0x00F6, 'o', 0x308}, {0x00F9, 'u', 0x300}, {0x00FA, 'u', 0x301}, {0x00FB, 'u', 0x302}, {0x00FC, 'u', 0x308},
    {0x00FD, 'y', 0x301}, {0x00FF, 'y', 0x308}, {0x0101, 'a', 0x304}, {0x0103, 'a', 0x306}, {0x0105, 'a', 0x328},
    {0x0107, 'c', 0x301}, {0x0109, 'c', 0x302}, {0x010B, 'c', 0x307}, {0x010D, 'c', 0x30C}, {0x010F, 'd', 0x30C},
    {0x0113, 'e', 0x304}, {0x0115, 'e', 0x306}, {0x0117, 'e', 0x307}, {0x0119, 'e', 0x328}, {0x011B, 'e', 0x30C},
    {0x011D, 'g', 0x302}, {0x011F, 'g', 0x306}, {0x0121, 'g', 0x307}, {0x0123, 'g', 0x327}, {0x0125, 'h', 0x302},
    {0x0129, 'i', 0x303}, {0x012B, 'i', 0x304}, {0x012D, 'i', 0x306}, {0x012F, 'i', 0x328}, {0x0135, 'j', 0x302},
    {0x0137, 'k', 0x327}, {0x013A, 'l', 0x301}, {0x013C, 'l', 0x327}, {0x013E, 'l', 0x30C}, {0x0144, 'n', 0x301},
    {0x0146, 'n', 0x327}, {0x0148, 'n', 0x30C}, {0x014D, 'o', 0x304}, {0x014F, 'o', 0x306}, {0x0151, 'o', 0x30B},
    {0x0155, 'r', 0x301}, {0x0157, 'r', 0x327}, {0x0159, 'r', 0x30C}, {0x015B, 's', 0x301}, {0x015D, 's', 0x302},
    {0x015F, 's', 0x327}, {0x0161, 's', 0x30C}, {0x0163, 't', 0x327}, {0x0165, 't', 0x30C}, {0x0169, 'u', 0x303},
    {0x016B, 'u', 0x304}, {0x016D, 'u', 0x306}, {0x016F, 'u', 0x30A}, {0x0171, 'u', 0x30B}, {0x0173, 'u', 0x328},
    {0x0175, 'w', 0x302}, {0x0177, 'y', 0x302}, {0x017A, 'z', 0x301}, {0x017C, 'z', 0x307}, {0x017E, 'z', 0x30C},
};

// What a name is compared by: case folded and the precomposed letters of Latin-1 and Latin
// Extended-A decomposed, so that "Rain Day" and "rain day", or "café" typed precomposed (NFC) and
// with a combining accent (NFD), are one profile, as they are one file on a folder that ignores
// case or one that normalizes. Other scripts compare as they are typed, and several marks on one
// letter in the order typed: a full Unicode normalization is not worth its tables here, and the
// names that differ only there are rare enough to be left as two.
std::u32string comparedAs(const std::string& name) {
    std::u32string key;
    for (std::size_t i = 0; i < name.size();) {
        const char32_t c = folded(nextCodePoint(name, i));
        const auto* d = std::find_if(std::begin(kDecomposed), std::end(kDecomposed), [&](const Decomposed& x) { return x.letter == c; });
        if (d == std::end(kDecomposed)) {
            key += c;
        } else {
            key += static_cast<char32_t>(d->base);
            key += d->mark;
        }
    }
    return key;
}

// The kept profiles' names: the folder's .json files whose names are names.
std::vector<std::string> keptNames(const std::string& configHome) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(std::filesystem::u8path(profileFolder(configHome)), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::u8string u8 = it->path().filename().u8string();
        const std::string file(u8.begin(), u8.end());
        if (file.size() <= kExtension.size() || !file.ends_with(kExtension)) continue;
        std::string name = file.substr(0, file.size() - kExtension.size());
        if (keptProfileNameProblem(name).empty()) names.push_back(std::move(name));
    }
    return names;
}
std::string noProfile(const std::string& name) {
    // TRANSLATORS: %1 is a profile's name.
    return tr("there is no profile '%1'", printable(name));
}

// The profile `name` from its file at `path`.
std::optional<SettingsFile> readKept(const std::string& path, const std::string& name, std::string& error,
                                     std::vector<std::string>* warnings) {
    std::string text;
    bool missing = false;
    if (!readBoundedFile(path, kMaxSettingsBytes, text, error, &missing)) {
        if (missing) error = noProfile(name);
        return std::nullopt;
    }
    auto settings = parseSettingsFile(text, error, warnings);
    if (!settings) error = printable(path) + ": " + error;
    return settings;
}
}  // namespace

std::string keptProfileNameProblem(const std::string& name) {
    if (name.empty()) return tr("a profile needs a name");
    const auto length = utf8Length(name);
    if (!length) return tr("a profile's name must be UTF-8 text");
    if (*length > kMaxNameCharacters) return tr("a profile's name has at most 64 characters");
    if (name.size() > kMaxNameBytes)
        // TRANSLATORS: %1 is the most bytes a profile's name may have, %2 how many the name given has.
        return tr("a profile's name has at most %1 bytes of UTF-8 (a file's name holds 255 with '.json'); this one has %2",
                  kMaxNameBytes, name.size());
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) return tr("a profile's name has no control characters");
        if (std::string_view("/\\:*?\"<>|").find(ch) != std::string_view::npos)
            return tr("a profile's name has none of / \\ : * ? \" < > |");
    }
    // C1 controls (U+0080..U+009F) are two bytes C2 80..C2 9F.
    for (std::size_t i = 0; i + 1 < name.size(); ++i)
        if (static_cast<unsigned char>(name[i]) == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0)
            return tr("a profile's name has no control characters");
    if (name.front() == '.' || name.front() == ' ') return tr("a profile's name does not start with a dot or a space");
    if (name.back() == '.' || name.back() == ' ') return tr("a profile's name does not end with a dot or a space");
    return {};
}

std::string profileNameProblem(const std::string& name) {
    if (std::string problem = keptProfileNameProblem(name); !problem.empty()) return problem;
    if (windowsDeviceName(name))
        return tr("a profile's name is not one Windows keeps for a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to "
                  "LPT9, with or without an extension)");
    for (std::size_t i = 0; i < name.size();)
        if (turnsOrBreaksText(nextCodePoint(name, i)))
            return tr("a profile's name has no direction marks or line separators (U+061C, U+200E, U+200F, U+202A to "
                      "U+202E, U+2066 to U+2069, U+2028, U+2029)");
    return {};
}

bool sameProfileName(const std::string& a, const std::string& b) { return a == b || comparedAs(a) == comparedAs(b); }

std::optional<std::string> keptProfileName(const std::string& configHome, const std::string& name) {
    const std::vector<std::string> names = keptNames(configHome);
    if (std::find(names.begin(), names.end(), name) != names.end()) return name;
    for (const std::string& kept : names)
        if (sameProfileName(kept, name)) return kept;
    return std::nullopt;
}

std::string profileFolder(const std::string& configHome) { return configHome + "/zentrove/profiles"; }

std::string profilePath(const std::string& configHome, const std::string& name) {
    return profileFolder(configHome) + "/" + name + std::string(kExtension);
}

std::optional<SettingsFile> readProfile(const std::string& configHome, const std::string& name, std::string& error,
                                        std::vector<std::string>* warnings) {
    return readKept(profilePath(configHome, keptProfileName(configHome, name).value_or(name)), name, error, warnings);
}

bool profileExists(const std::string& configHome, const std::string& name) {
    return keptProfileName(configHome, name).has_value();
}

bool saveProfile(const std::string& configHome, const std::string& name, const SettingsFile& settings, std::string& error) {
    return writeFileAtomically(profilePath(configHome, keptProfileName(configHome, name).value_or(name)),
                               formatSettingsFile(settings), error);
}

bool deleteProfile(const std::string& configHome, const std::string& name, std::string& error) {
    const auto kept = keptProfileName(configHome, name);
    if (!kept) {
        error = noProfile(name);
        return false;
    }
    const std::string path = profilePath(configHome, *kept);
    std::error_code ec;
    std::filesystem::remove(std::filesystem::u8path(path), ec);
    if (ec) error = printable(path) + ": " + ec.message();
    return !ec;
}

bool renameProfile(const std::string& configHome, const std::string& name, const std::string& to, std::string& error) {
    const auto from = keptProfileName(configHome, name);
    if (!from) {
        error = noProfile(name);
        return false;
    }
    // Another profile of the name is refused; the same one under another case or form is renamed.
    const auto taken = keptProfileName(configHome, to);
    // TRANSLATORS: %1 is a profile's name.
    const std::string already = tr("there is a profile '%1' already; nothing renamed", printable(taken.value_or(to)));
    if (to == *from || (taken && *taken != *from)) {
        error = already;
        return false;
    }
    // The system refuses the rename on a name that exists, even one made since the look above.
    bool exists = false;
    if (renameWithoutReplacing(profilePath(configHome, *from), profilePath(configHome, to), error, &exists)) return true;
    if (exists) error = already;
    else error = printable(error);
    return false;
}

std::vector<Profile> scanProfiles(const std::string& configHome) {
    std::vector<Profile> found;
    for (std::string& name : keptNames(configHome)) {
        Profile p;
        p.name = std::move(name);
        p.settings = readKept(profilePath(configHome, p.name), p.name, p.problem, nullptr);
        found.push_back(std::move(p));
    }
    std::sort(found.begin(), found.end(), [](const Profile& a, const Profile& b) { return a.name < b.name; });
    return found;
}

}  // namespace zentrove
