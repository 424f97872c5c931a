#pragma once
// Automatic backups: before every write to a pedal set, the calibration it ran on is saved under
// $XDG_STATE_HOME/zentrove/backups/<serial>/ (default ~/.local/state), one small text file each,
// written atomically; the newest 50 of a set are kept.
//
// The file, line by line (a person can read it; a program refuses anything else):
//   zentrove-backup 2
//   time 2026-12-16T01:23:45Z
//   serial 19-38-12345-678901-8
//   firmware 1.05
//   calibration-id 1            0 factory settings, 1 user setting
//   manufacturing 0x22
//   block 5A0107...             the 49 bytes of the calibration block in use, in hex
//   checksum 1A2B3C4D           CRC-32 of the lines above, each ended by a line feed
// Version 1 files (no checksum line) are still read, with a warning that they cannot be checked
// (restore writes one only with --force); one that has a checksum line is refused.
// Lines may end in CR LF.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pedalset/CalibrationBlock.h"
#include "pedalset/PedalSession.h"
#include "pedalset/SetWrite.h"
#include "pedalset/SettingsRead.h"

namespace zentrove {

struct CalibrationBackup {
    std::string time;      // UTC, ISO 8601
    std::string serial;    // the serial number's digits and dashes, or "unknown"
    std::string firmware;  // "1.05"
    std::uint8_t calibrationId = 0;
    std::uint8_t manufacturing = 0;
    CalibrationBlock block;
    bool operator==(const CalibrationBackup&) const = default;
};

// What a backup holds, as describeSettings (SettingsFile.h) gives it; its dead zones alone.
std::string describeValues(const CalibrationBackup& backup);
std::string describeDeadZones(const CalibrationBackup& backup);

// A backup taken now of what the session's last settings read gave: firmware, serial, whether the
// set runs on its factory calibration, the manufacturing byte, the block.
CalibrationBackup backupOf(const PedalSession& session);

std::string formatBackup(const CalibrationBackup& backup);
// Nothing, and a reason naming the line, for a file that is truncated, foreign, malformed,
// changed since it was written (checksum), or of a newer format. `warning`, when given, says
// what could not be checked in a file that is accepted.
std::optional<CalibrationBackup> parseBackup(std::string_view text, std::string& error,
                                             std::string* warning = nullptr);
// A backup file from outside: bounded, a regular file; `error` starts with the path.
std::optional<CalibrationBackup> readBackup(const std::string& path, std::string& error,
                                            std::string* warning = nullptr);
constexpr std::size_t kMaxBackupBytes = 4096;

// The folder of one set's backups under `stateHome` (userStateHome()); `serial` as the set's
// serial number ("19-38-..."; "S/N: 19-38-..." is taken too), or its setName.
std::string backupFolder(const std::string& stateHome, const std::string& serial);
std::string serialName(const std::string& serial);
// What tells the connected set apart, for its backups' folder and the check that a backup is
// of it: its serial number; for a set without one, "unknown-" and a checksum of its factory
// calibration as read at connect, which each set has of its own.
std::string setName(const PedalSession& session);
// The current time in the file's form.
std::string utcNow();

// Saves `backup` in `folder` under a name from its time and the order of writing
// (calibration-20261216T012345Z-w7.txt: the folder's seventh), and keeps the `keep` written last.
// The clock plays no part in what is removed: backups written while it ran ahead, or files that
// claim a later time, never push out those written after them. Only backups it can read count
// and are removed; a file that is one by its name alone is left as it is.
bool saveBackup(const std::string& folder, const CalibrationBackup& backup, std::string& error,
                std::size_t keep = 50);
// The backups in `folder`, each read once, the last written first: by the order of writing in
// their names; files named before that order was kept (calibration-<time>[-N].txt) come after,
// by the time written in them (a file that cannot be read by its modification time).
struct BackupFile {
    std::string path;
    std::optional<CalibrationBackup> backup;  // none: the file cannot be read as a backup
    std::string warning;                      // what could not be checked in one that can
    bool future = false;                      // its time is later than now
};
std::vector<BackupFile> scanBackups(const std::string& folder);
// Their paths.
std::vector<std::string> listBackups(const std::string& folder);
// The write that puts `backup` back: its user block as it is, or the factory calibration it ran
// on. Whether the block makes sense for the set (blockProblem) is the caller's to check.
SetWriteRequest restoreRequest(const CalibrationBackup& backup);

// The serials that have backups under `stateHome`.
std::vector<std::string> serialsWithBackups(const std::string& stateHome);

}  // namespace zentrove
