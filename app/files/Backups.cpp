/*
 * Turns a set's calibration into a small checksummed text file and back, and manages the folder of
 * such files kept for each set. backupOf takes the values from a session, formatBackup writes them
 * as text and saveBackup stores that under a numbered name before it prunes older files. On the
 * way back, readBackup and parseBackup check the text strictly, and restoreRequest turns the
 * result into a write for the set. scanBackups fixes the order, last written first, that both
 * listing and pruning rely on. The folder name and the serial line both come from serialName, so
 * they agree.
 */
#include "app/files/Backups.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <tuple>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "app/files/SettingsFile.h"
#include "pedalset/FeatureReport.h"
#include "platform/AtomicFile.h"
#include "platform/BoundedFile.h"
#include "platform/Messages.h"

namespace zentrove {
namespace {

constexpr std::string_view kMagic = "zentrove-backup ";
// The version formatBackup writes. parseBackup compares against the literal texts "1" and "2", so
// raising this number alone would produce files that it refuses.
constexpr int kVersion = 2;
constexpr std::string_view kPrefix = "calibration-";
constexpr std::string_view kSuffix = ".txt";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The common reflected CRC-32: start with all ones, complement at the end. The inner mask is all
// ones when the low bit is set and zero otherwise, which replaces a branch. "123456789" gives
// CBF43926. Changing any of this would make existing backups fail their checksum and rename the
// folders of sets without a serial.
std::uint32_t crc32(std::string_view data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

bool digitsAt(const std::string& s, std::initializer_list<std::size_t> at) {
    for (const std::size_t i : at)
        if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    return true;
}

// Checks the shape, not the ranges of month or hour. The fixed width is what lets scanBackups
// compare times as plain text.
bool isUtcTime(const std::string& s) {
    return s.size() == 20 && digitsAt(s, {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) && s[4] == '-' &&
           s[7] == '-' && s[10] == 'T' && s[13] == ':' && s[16] == ':' && s[19] == 'Z';
}

bool isPrintable(const std::string& s) {
    return s.size() <= 40 && std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// The strict size comparison demands at least one character between prefix and suffix, so
// "calibration-.txt" does not count.
bool isBackupName(const std::string& name) {
    return name.size() > kPrefix.size() + kSuffix.size() && name.starts_with(kPrefix) && name.ends_with(kSuffix);
}

// Where a backup's name says it stands in the order of writing: the N of "-wN" at its end, 0
// for a name without one; the digits are bounded so that no name overflows the count.
constexpr std::uint64_t kMaxWriteNumber = 999999999;
std::uint64_t writeNumber(const std::string& name) {
    if (!isBackupName(name)) return 0;
    // "calibration-20261216T012345Z-w12.txt" loses its suffix, the last "-w" is found, and the
    // digits after it give 12. Ten digits or a stray letter after "-w" give 0, as if there were no
    // number.
    const std::string core = name.substr(0, name.size() - kSuffix.size());
    const auto w = core.rfind("-w");
    if (w == std::string::npos || w + 2 == core.size() || core.size() - w - 2 > 9) return 0;
    std::uint64_t n = 0;
    for (std::size_t i = w + 2; i < core.size(); ++i) {
        if (core[i] < '0' || core[i] > '9') return 0;
        n = n * 10 + static_cast<std::uint64_t>(core[i] - '0');
    }
    return n;
}

}  // namespace

std::string describeDeadZones(const CalibrationBackup& backup) {
    // The dead zones do not depend on the factory brake scale (only the brake's raw minimum does).
    return describeDeadZones(deriveSettings(backup.block, 0.0f).deadZones);
}

std::string describeValues(const CalibrationBackup& backup) {
    return describeDeadZones(backup) + "  " + brakeForceText(backup.block.u8(CalibrationBlock::kBrakeForce));
}

// The block is stored even when the set runs on its factory calibration; calibrationId 0 then
// makes restoreRequest ask for the factory calibration instead of writing the block.
CalibrationBackup backupOf(const PedalSession& session) {
    CalibrationBackup b;
    b.time = utcNow();
    b.serial = setName(session);
    b.firmware = session.facts().firmware();
    b.calibrationId = session.settings().onFactoryCalibration ? 0 : 1;
    b.manufacturing = session.settings().manufacturing;
    b.block = session.block();
    return b;
}

// The lines must stay in the order of the keys in parseBackup, which accepts no other. The
// checksum covers everything before its own line, including the last line end.
std::string formatBackup(const CalibrationBackup& b) {
    std::string hex;
    char byte[3];
    for (std::uint8_t v : b.block.bytes) {
        std::snprintf(byte, sizeof byte, "%02X", v);
        hex += byte;
    }
    char m[8];
    std::snprintf(m, sizeof m, "0x%02X", b.manufacturing);
    const std::string body = std::string(kMagic) + std::to_string(kVersion) + "\ntime " + b.time + "\nserial " +
                             b.serial + "\nfirmware " + b.firmware + "\ncalibration-id " +
                             std::to_string(b.calibrationId) + "\nmanufacturing " + m + "\nblock " + hex + "\n";
    char sum[32];
    std::snprintf(sum, sizeof sum, "checksum %08X\n", crc32(body));
    return body + sum;
}

std::optional<CalibrationBackup> parseBackup(std::string_view text, std::string& error, std::string* warning) {
    if (text.find('\0') != std::string_view::npos) {
        error = tr("not a zentrove backup (it holds a NUL byte)");
        return std::nullopt;
    }
    // Lines without their CR LF or LF; `body` is what the checksum covers.
    std::vector<std::string> lines;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        // body is put together again with plain LF, so a backup whose line ends were converted to
        // CR LF still matches its checksum.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    if (lines.empty() || !lines[0].starts_with(kMagic)) {
        error = tr("not a zentrove backup (first line)");
        return std::nullopt;
    }
    const std::string version = lines[0].substr(kMagic.size());
    if (version != "1" && version != "2") {
        // Up to five digits are taken for a real version number: "3" is reported as a newer
        // format, while "2x" is reported as no backup at all.
        const bool newer = !version.empty() && version.size() < 6 &&
                           std::all_of(version.begin(), version.end(), [](char c) { return c >= '0' && c <= '9'; });
        // TRANSLATORS: %1 is the number of the format the file says it has.
        error = newer ? tr("a backup of a newer format (version %1); this zentrove reads versions 1 and 2", version)
                      : tr("not a zentrove backup (first line)");
        return std::nullopt;
    }
    CalibrationBackup b;
    const char* keys[] = {"time", "serial", "firmware", "calibration-id", "manufacturing", "block"};
    std::size_t at = 1;
    std::string body = lines[0] + "\n";
    for (const char* key : keys) {
        const std::string prefix = std::string(key) + " ";
        // The space belongs to the prefix, so "time " with nothing after it is refused here, and
        // the checks below can count on a value that is not empty.
        if (at >= lines.size() || !lines[at].starts_with(prefix) || lines[at].size() == prefix.size()) {
            // TRANSLATORS: %1 is the name the line of a backup file begins with (time, serial, ...).
            error = tr("missing or empty line '%1'", key);
            return std::nullopt;
        }
        const std::string value = lines[at].substr(prefix.size());
        body += lines[at++] + "\n";
        const std::string k = key;
        if (k == "time") {
            if (!isUtcTime(value)) {
                // TRANSLATORS: the words of the backup file's lines (time, serial, firmware,
                // calibration-id, manufacturing, block, checksum) stay as they are.
                error = tr("time must be YYYY-MM-DDTHH:MM:SSZ");
                return std::nullopt;
            }
            b.time = value;
        } else if (k == "serial") {
            // A serial must pass through serialName unchanged. That refuses a leading "S/N: " as
            // well as dots and slashes, so the value can serve as a folder name as it stands.
            if (value.size() > 40 || serialName(value) != value) {
                error = tr("serial must be digits, letters and dashes");
                return std::nullopt;
            }
            b.serial = value;
        } else if (k == "firmware") {
            if (!isPrintable(value)) {
                error = tr("firmware must be printable text");
                return std::nullopt;
            }
            b.firmware = value;
        } else if (k == "calibration-id") {
            if (value != "0" && value != "1") {
                error = tr("calibration-id must be 0 or 1");
                return std::nullopt;
            }
            b.calibrationId = static_cast<std::uint8_t>(value[0] - '0');
        } else if (k == "manufacturing") {
            // The length is tested first, so that value[2] and value[3] exist. The digits may be
            // capital or small, but the "0x" must be small.
            if (value.size() != 4 || !value.starts_with("0x") || hexValue(value[2]) < 0 || hexValue(value[3]) < 0) {
                error = tr("manufacturing must be 0xHH");
                return std::nullopt;
            }
            b.manufacturing = static_cast<std::uint8_t>(hexValue(value[2]) * 16 + hexValue(value[3]));
        } else {
            // Two digits for each byte, no more and no fewer; the loop below indexes up to the
            // last pair without further checks. A pair "1F" becomes 1 * 16 + 15 = 31.
            if (value.size() != 2 * CalibrationBlock::kSize) {
                error = tr("block must be 49 bytes in hex");
                return std::nullopt;
            }
            for (std::size_t i = 0; i < CalibrationBlock::kSize; ++i) {
                const int hi = hexValue(value[2 * i]), lo = hexValue(value[2 * i + 1]);
                if (hi < 0 || lo < 0) {
                    error = tr("block must be 49 bytes in hex");
                    return std::nullopt;
                }
                b.block.bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
            }
        }
    }
    if (version == "2") {
        char expected[32];
        // The comparison is made on text, so the eight digits must be capitals, as formatBackup
        // writes them. The first line is part of body, so an edited version number changes the sum
        // too.
        std::snprintf(expected, sizeof expected, "checksum %08X", crc32(body));
        if (at >= lines.size() || !lines[at].starts_with("checksum ")) {
            error = tr("missing line 'checksum'");
            return std::nullopt;
        }
        if (lines[at] != expected) {
            error = tr("the checksum does not match: the file was changed or damaged since it was written");
            return std::nullopt;
        }
        ++at;
    } else {
        // Version 1 came before the checksum: a file that has one was changed to look older.
        if (at < lines.size() && lines[at].starts_with("checksum ")) {
            error = tr("a backup that says version 1 but has a checksum line: it was changed since it was written");
            return std::nullopt;
        }
        if (warning != nullptr)
            *warning = tr("a backup of format version 1, without a checksum: it cannot be checked for changes");
    }
    for (; at < lines.size(); ++at)
        if (!lines[at].empty()) {
            // TRANSLATORS: %1 is the number of a line of the backup file.
            error = tr("unexpected line %1 after the backup", at + 1);
            return std::nullopt;
        }
    return b;
}

std::optional<CalibrationBackup> readBackup(const std::string& path, std::string& error, std::string* warning) {
    std::string text;
    if (!readBoundedFile(path, kMaxBackupBytes, text, error)) return std::nullopt;
    auto backup = parseBackup(text, error, warning);
    if (!backup) error = path + ": " + error;
    return backup;
}


// "S/N: 12-34" becomes "12-34", and a text with no usable character becomes "unknown". With dots
// and slashes gone, the result cannot lead out of the backups folder. A second pass changes
// nothing, which backupFolder needs when it is given a name from setName.
std::string serialName(const std::string& serialText) {
    std::string s = serialText.starts_with("S/N: ") ? serialText.substr(5) : serialText;
    // Only digits, letters and dashes go into a folder name.
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) {
                return !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-');
            }),
            s.end());
    return s.empty() ? "unknown" : s;
}

// A set without a serial is named after the CRC of its factory data, so it finds the same folder
// again as long as those bytes read the same, and sets with different data are normally kept
// apart.
std::string setName(const PedalSession& session) {
    if (session.facts().serial) return serialName(session.facts().serialNumber());
    const auto& factory = session.probe().factoryStart;
    char name[32];
    std::snprintf(name, sizeof name, "unknown-%08X",
                  crc32({reinterpret_cast<const char*>(factory.data()), factory.size()}));
    return name;
}

std::string backupFolder(const std::string& home, const std::string& serialText) {
    return home + "/zentrove/backups/" + serialName(serialText);
}

namespace {

// A time as the backups write it: 2026-12-16T01:23:45Z.
std::string isoUtc(std::chrono::system_clock::time_point tp) {
    using namespace std::chrono;
    // Rounding down, not toward zero, keeps the time of day from going negative for moments before
    // 1970. Fractions of a second are dropped.
    const auto day = floor<days>(tp);
    const year_month_day date{day};
    const hh_mm_ss time{floor<seconds>(tp - day)};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

}  // namespace

std::string utcNow() { return isoUtc(std::chrono::system_clock::now()); }

// The new file is written before any old one is removed, so a failed write costs no earlier
// backup. A failed removal is ignored, since the new backup is already in place.
bool saveBackup(const std::string& folder, const CalibrationBackup& backup, std::string& error, std::size_t keep) {
    // "2026-12-16T01:23:45Z" becomes "20261216T012345Z". Windows allows no colons in file names,
    // and without dashes the first dash after the stamp marks where the number starts.
    std::string stamp;
    for (char c : backup.time)
        if (c != '-' && c != ':') stamp += c;
    // The order of writing goes on from the backups this program can read: a file that only
    // looks like one by its name takes no place in it, and is never pruned.
    const std::vector<BackupFile> before = scanBackups(folder);  // each file read once, for both
    std::uint64_t last = 0;
    std::error_code ec;
    for (const BackupFile& f : before)
        if (f.backup) last = std::max(last, writeNumber(std::filesystem::path(f.path).filename().string()));
    std::string name;
    // With 12 as the highest number the search starts at 13, and in an empty folder at 1. The cap
    // keeps the number within the nine digits writeNumber accepts.
    for (std::uint64_t n = std::min(last, kMaxWriteNumber - 1) + 1;; ++n) {
        name = folder + "/" + std::string(kPrefix) + stamp + "-w" + std::to_string(n) + std::string(kSuffix);
        // symlink_status looks at the entry itself, so even a link that points nowhere counts as a
        // taken name. At the highest number the loop stops regardless, and the existing name is
        // used again.
        if (!std::filesystem::exists(std::filesystem::symlink_status(name, ec)) || n >= kMaxWriteNumber) break;
    }
    if (!writeFileAtomically(name, formatBackup(backup), error)) return false;
    // The others, last written first, as listed before the write: by the file's name, since the
    // listing may join the folder with another separator (and at the last place a name is reused).
    const auto written = std::filesystem::path(name).filename();
    std::size_t others = 0;
    // The new file counts toward keep: with keep 3, the two latest others stay and the third is
    // removed. Unreadable files drop out at the first test and do not use up a place.
    for (const BackupFile& f : before)
        if (f.backup && std::filesystem::path(f.path).filename() != written && ++others >= keep)
            std::filesystem::remove(f.path, ec);
    return true;
}

std::vector<BackupFile> scanBackups(const std::string& folder) {
    struct Entry {
        BackupFile file;
        std::uint64_t written;
        std::string time;
        int sequence;
    };
    std::vector<Entry> found;
    const std::string now = utcNow();
    std::error_code ec;
    // A folder that does not exist sets ec and gives an empty loop, so the result is an empty list
    // and not an exception.
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        // is_regular_file follows links, hence the separate test that leaves links out.
        if (!e.is_regular_file(ec) || e.is_symlink(ec) || !isBackupName(name)) continue;
        std::string error, time, warning;
        auto backup = readBackup(e.path().string(), error, &warning);
        if (backup) {
            time = backup->time;
        } else {
            using std::chrono::file_clock, std::chrono::system_clock;
            // A file that cannot be read stays in the list without a backup. Its modification time
            // stands in, in the same format, so that it can be sorted among the others.
            time = isoUtc(std::chrono::time_point_cast<system_clock::duration>(file_clock::to_sys(e.last_write_time(ec))));
        }
        // Names without a "-wN" may carry a plain counter instead: "20261216T012345Z-2" gives
        // written 0 and sequence 2. With neither, both are 0.
        const std::string core = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
        const auto dash = core.find('-');
        const std::uint64_t written = writeNumber(name);
        const bool future = time > now;
        found.push_back({{e.path().string(), std::move(backup), std::move(warning), future}, written, time,
                         written > 0 || dash == std::string::npos ? 0 : std::atoi(core.c_str() + dash + 1)});
    }
    // Write numbers come before times, so a clock that was set wrong does not upset the order of
    // numbered files. Files without a number have 0 and end up last, sorted by time and counter;
    // the path settles what is still equal.
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.written, a.time, a.sequence, a.file.path) > std::tie(b.written, b.time, b.sequence, b.file.path);
    });
    std::vector<BackupFile> files;
    for (Entry& e : found) files.push_back(std::move(e.file));
    return files;
}

std::vector<std::string> listBackups(const std::string& folder) {
    std::vector<std::string> paths;
    for (const BackupFile& f : scanBackups(folder)) paths.push_back(f.path);
    return paths;
}

// For the factory calibration the block stays out of the request; for the other one it is sent
// whole.
SetWriteRequest restoreRequest(const CalibrationBackup& backup) {
    SetWriteRequest r;
    r.kind = SetWriteRequest::Kind::Factory;
    if (backup.calibrationId != feature::kFactoryCalibration) {
        r.kind = SetWriteRequest::Kind::Block;
        r.block = backup.block;
    }
    return r;
}

// Goes by file names alone and opens nothing, so a folder whose backups all turn out unreadable is
// still named. One matching name is enough, hence the break.
std::vector<std::string> serialsWithBackups(const std::string& home) {
    std::vector<std::string> serials;
    std::error_code ec;
    for (const auto& folder : std::filesystem::directory_iterator(home + "/zentrove/backups", ec)) {
        if (!folder.is_directory(ec) || folder.is_symlink(ec)) continue;
        std::error_code inner;
        for (const auto& e : std::filesystem::directory_iterator(folder.path(), inner))
            if (isBackupName(e.path().filename().string())) {
                serials.push_back(folder.path().filename().string());
                break;
            }
    }
    std::sort(serials.begin(), serials.end());
    return serials;
}

}  // namespace zentrove
