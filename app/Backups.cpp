/*
 * Turns a calibration into a short text file and back, and keeps a limited number of these files
 * in a folder per pedal set. backupOf fills the record, formatBackup writes it as fixed lines, and
 * parseBackup reads those lines in the same order. saveBackup derives a free file name from the
 * record's time, writes the text, then deletes what listBackups returns beyond the limit. File
 * names carry the age, so the name format, the test for backup names and the sort key have to
 * change together.
 */
#include "app/Backups.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "platform/AtomicFile.h"

namespace zentrove {
namespace {

constexpr std::string_view kHeader = "zentrove-backup 1";
constexpr std::string_view kPrefix = "calibration-";
constexpr std::string_view kSuffix = ".txt";

// Gives -1 for a character that is not a hex digit, which parseBackup tests before it joins two
// digits. Both letter cases count, so 'b' and 'B' are 11.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The strict comparison asks for at least one character between prefix and suffix, 17 in total;
// listBackups relies on that when it cuts both ends off.
bool isBackupName(const std::string& name) {
    return name.size() > kPrefix.size() + kSuffix.size() && name.starts_with(kPrefix) && name.ends_with(kSuffix);
}

}  // namespace

CalibrationBackup backupOf(const std::string& firmwareText, const std::string& serialText, bool onFactory,
                           std::uint8_t manufacturing, const CalibrationBlock& block) {
    CalibrationBackup b;
    b.time = utcNow();
    // Cleaned as in backupFolder, so the record's serial equals the folder name made from the same
    // text.
    b.serial = serialName(serialText);
    // The prefix is 11 characters long: "Firmware: v1.2" is stored as "1.2", and a text without it
    // is stored whole.
    b.firmware = firmwareText.starts_with("Firmware: v") ? firmwareText.substr(11) : firmwareText;
    b.calibrationId = onFactory ? 0 : 1;
    b.manufacturing = manufacturing;
    b.block = block;
    return b;
}

std::string formatBackup(const CalibrationBackup& b) {
    std::string hex;
    // Two hex digits and the terminating zero.
    char byte[3];
    for (std::uint8_t v : b.block.bytes) {
        std::snprintf(byte, sizeof byte, "%02X", v);
        hex += byte;
    }
    char m[8];
    std::snprintf(m, sizeof m, "0x%02X", b.manufacturing);
    // parseBackup wants these keys in exactly this order, one to a line; a change here needs the
    // same change in its key list.
    return std::string(kHeader) + "\ntime " + b.time + "\nserial " + b.serial + "\nfirmware " + b.firmware +
           "\ncalibration-id " + std::to_string(b.calibrationId) + "\nmanufacturing " + m + "\nblock " + hex + "\n";
}

// Stops at the first line that does not fit, with the reason in error. Lines after the block are
// not looked at.
std::optional<CalibrationBackup> parseBackup(std::string_view text, std::string& error) {
    std::istringstream in{std::string(text)};
    std::string line;
    if (!std::getline(in, line) || line != kHeader) {
        error = "not a zentrove backup (first line)";
        return std::nullopt;
    }
    CalibrationBackup b;
    const char* keys[] = {"time", "serial", "firmware", "calibration-id", "manufacturing", "block"};
    for (const char* key : keys) {
        const std::string prefix = std::string(key) + " ";
        // Equal sizes mean a key with nothing after it, so value below has at least one character.
        if (!std::getline(in, line) || !line.starts_with(prefix) || line.size() == prefix.size()) {
            error = std::string("missing or empty line '") + key + "'";
            return std::nullopt;
        }
        const std::string value = line.substr(prefix.size());
        const std::string k = key;
        if (k == "time") b.time = value;
        else if (k == "serial") b.serial = value;
        else if (k == "firmware") b.firmware = value;
        else if (k == "calibration-id") {
            if (value != "0" && value != "1") {
                error = "calibration-id must be 0 or 1";
                return std::nullopt;
            }
            b.calibrationId = static_cast<std::uint8_t>(value[0] - '0');
        } else if (k == "manufacturing") {
            if (value.size() != 4 || !value.starts_with("0x") || hexValue(value[2]) < 0 || hexValue(value[3]) < 0) {
                error = "manufacturing must be 0xHH";
                return std::nullopt;
            }
            // "0x1F" gives 1 * 16 + 15 = 31.
            b.manufacturing = static_cast<std::uint8_t>(hexValue(value[2]) * 16 + hexValue(value[3]));
        } else {
            if (value.size() != 2 * CalibrationBlock::kSize) {
                error = "block must be 49 bytes in hex";
                return std::nullopt;
            }
            for (std::size_t i = 0; i < CalibrationBlock::kSize; ++i) {
                // Byte i comes from characters 2i and 2i + 1; the length check above keeps both
                // inside value.
                const int hi = hexValue(value[2 * i]), lo = hexValue(value[2 * i + 1]);
                if (hi < 0 || lo < 0) {
                    error = "block must be 49 bytes in hex";
                    return std::nullopt;
                }
                b.block.bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
            }
        }
    }
    return b;
}

std::string stateHome() {
    // A relative or empty value is passed over, as the XDG rules ask for an absolute path.
    if (const char* s = std::getenv("XDG_STATE_HOME"); s != nullptr && *s == '/') return s;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.local/state";
}

// "S/N: AB/12" becomes "AB12". Slashes and dots are dropped, so the result is a single folder name
// and cannot lead elsewhere.
std::string serialName(const std::string& serialText) {
    std::string s = serialText.starts_with("S/N: ") ? serialText.substr(5) : serialText;
    // Only digits, letters and dashes go into a folder name.
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) {
                return !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-');
            }),
            s.end());
    return s.empty() ? "unknown" : s;
}

std::string backupFolder(const std::string& home, const std::string& serialText) {
    return home + "/zentrove/backups/" + serialName(serialText);
}

std::string utcNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    // Fixed-width fields, largest unit first, so that comparing two times as text compares their
    // age.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

bool saveBackup(const std::string& folder, const CalibrationBackup& backup, std::string& error, std::size_t keep) {
    // With the dashes gone from the time, the first dash after the prefix can only begin the -N
    // suffix, which is how listBackups splits a name.
    std::string stamp;
    for (char c : backup.time)
        if (c != '-' && c != ':') stamp += c;
    // Two backups within one second get names that still sort by age.
    std::string name;
    // The time 2024-01-02T03:04:05Z gives calibration-20240102T030405Z.txt, and if that exists,
    // calibration-20240102T030405Z-1.txt.
    for (int n = 0;; ++n) {
        name = folder + "/" + std::string(kPrefix) + stamp + (n > 0 ? "-" + std::to_string(n) : "") + std::string(kSuffix);
        if (!std::filesystem::exists(name)) break;
    }
    // Old backups are deleted only after this succeeds, so a failed write costs none of them.
    if (!writeFileAtomically(name, formatBackup(backup), error)) return false;
    const std::vector<std::string> all = listBackups(folder);
    // The list is newest first and already holds the new file, which therefore counts towards
    // keep. A file that cannot be removed is left, and the save still succeeds.
    for (std::size_t i = keep; i < all.size(); ++i) {
        std::error_code ec;
        std::filesystem::remove(all[i], ec);
    }
    return true;
}

std::vector<std::string> listBackups(const std::string& folder) {
    std::vector<std::string> found;
    // A folder that cannot be opened, such as one not yet created, gives an empty list instead of
    // an exception.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.is_regular_file() && isBackupName(e.path().filename().string())) found.push_back(e.path().string());
    // Names sort by time; a suffix -N marks a later backup of the same second.
    auto key = [](const std::string& p) {
        const std::string name = std::filesystem::path(p).filename().string();
        const std::string core = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
        const auto dash = core.find('-');
        // The suffix is compared as a number, since as text "-10" would sort before "-2"; no
        // suffix counts as 0, the oldest of its second.
        return std::pair{core.substr(0, dash), dash == std::string::npos ? 0 : std::atoi(core.c_str() + dash + 1)};
    };
    std::sort(found.begin(), found.end(), [&](const std::string& a, const std::string& b) { return key(a) > key(b); });
    return found;
}

}  // namespace zentrove
