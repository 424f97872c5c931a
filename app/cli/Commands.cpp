#include "app/cli/Commands.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/files/Backups.h"
#include "app/cli/CommandSession.h"
#include "app/files/Profiles.h"
#include "app/files/SettingsFile.h"
#include "pedalset/DeadZoneRule.h"
#include "pedalset/FeatureReport.h"
#include "pedalset/PedalSession.h"
#include "pedalset/SetWrite.h"
#include "pedalset/SettingsReport.h"
#include "platform/AtomicFile.h"
#include "platform/BoundedFile.h"
#include "platform/Messages.h"
#include "platform/Printable.h"
#include "platform/RunProgram.h"
#include "platform/SetLock.h"
#include "platform/SystemHelp.h"
#include "platform/Utf8.h"

namespace zentrove {
namespace {

using json = nlohmann::ordered_json;

// How the written settings are kept: a real set keeps them once unplugged; the demo set has
// kept them in its memory file already.
std::string toSave(const CommandContext& c) {
    if (c.keptIn.empty()) return tr("To save your settings, please UNPLUG the device.");
    // TRANSLATORS: %1 is the file the simulated pedal set keeps its memory in.
    return tr("The demo set keeps it in %1; there is nothing to unplug.", printable(c.keptIn));
}

// The characters of `text`, for columns of words that a translation makes longer or writes in
// letters of several bytes.
std::size_t characters(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) nextCodePoint(text, i);
    return count;
}
// `text` and spaces to `width` characters; what is wider stays whole.
std::string padded(std::string text, std::size_t width) {
    if (const std::size_t n = characters(text); n < width) text.append(width - n, ' ');
    return text;
}

// TRANSLATORS: %1 says what failed or is wrong; the command did not write to the set.
std::string nothingWritten(const std::string& why) { return tr("%1; nothing written", why); }

// A profile's name that cannot be one, and why.
std::string nameProblem(const std::string& name, const std::string& problem) {
    // TRANSLATORS: %1 is a profile's name as given, %2 why it cannot be one.
    return tr("'%1': %2", printable(name), problem);
}

// JSON for a terminal: escaped to ASCII, so that no control of the C1 range reaches it in a name.
std::string dumped(const json& j) { return j.dump(2, ' ', true, json::error_handler_t::replace) + "\n"; }

// Every failure passes here: what it quotes of a file, a path or an argument reaches the
// terminal without its control characters.
int failed(CommandContext& c, const std::string& what) {
    c.err << "zentrove: " << printable(what) << "\n";
    if (c.json) c.out << failureJson(what, 1);
    return 1;
}

int list(CommandContext& c, bool asJson) {
    const std::vector<HidDeviceInfo> found = c.hid.enumerate();
    json all = json::array();
    if (found.empty() && !asJson) c.out << tr("no game controllers found") << "\n";
    for (const HidDeviceInfo& d : found) {
        const bool supported = d.productIdentity == c.identity;
        // TRANSLATORS: zentrove list: whether a game controller can be opened, at the end of its line.
        std::string state = tr("can be opened");
        // TRANSLATORS: zentrove list; %1 says what gives the permission.
        if (d.accessError == EACCES || d.accessError == EPERM) state = tr("no permission: %1", permissionHelp());
        else if (d.accessError == EBUSY) state = tr("held by another program");
        // TRANSLATORS: zentrove list; %1 is the system's reason.
        else if (d.accessError != 0) state = tr("cannot be opened: %1", std::strerror(d.accessError));
        else if (supported) {
            if (const std::string holder = SetLock::holderOf(c.lockDir, d.path); !holder.empty())
                // TRANSLATORS: zentrove list; %1 is who holds the set ("pid 4242, zentrove").
                state = tr("in use (%1)", holder);
        }
        // A set of other ids declares the settings report as the supported set's does.
        const bool settingsReport = declaresSettingsReport(d);
        if (asJson)
            all.push_back({{"path", d.path}, {"ids", usbIds(d.productIdentity)}, {"name", d.name}, {"supported", supported},
                           {"openable", d.accessError == 0}, {"state", state}, {"settingsReport", settingsReport}});
        else
            c.out << printable(d.path) << "  " << usbIds(d.productIdentity) << "  \"" << printable(d.name) << "\"  "
                  // TRANSLATORS: zentrove list: whether a game controller is the pedal set this program is for.
                  << (supported ? tr("the supported pedal set") : tr("not the supported set"))
                  << (!supported && settingsReport ? tr(", but declares its settings report (--device %1)", usbIds(d.productIdentity)) : "")
                  << "  " << state << "\n";
    }
    if (asJson) c.out << dumped({{"controllers", all}});
    return 0;
}

int info(CommandContext& c, bool asJson) {
    CommandSession s(c);
    std::string error;
    if (!s.open("zentrove info", SetLock::Access::Read, error)) return failed(c, error);
    const DeadZones& dz = s->settings().derived.deadZones;
    const SetFacts& facts = s->facts();
    const bool onFactory = s->settings().onFactoryCalibration;
    const auto live = s->liveAsRead();
    if (asJson) {
        json j;
        j["path"] = s->device().path;
        j["ids"] = usbIds(s->device().productIdentity);
        j["firmware"] = facts.firmware();
        j["serial"] = facts.serialNumber();
        j["calibration"] = onFactory ? "factory" : "user";
        j["deadZones"] = deadZonesJson(dz);
        if (live) {
            j["brakeForce"] = live->brakeForce;
            j["positions"] = {{"clutch", live->axisPositions[0]}, {"brake", live->axisPositions[1]}, {"gas", live->axisPositions[2]}};
        }
        c.out << dumped(j);
        return 0;
    }
    // TRANSLATORS: zentrove info: %1 is the set's USB ids, %2 its device node.
    c.out << tr("Pedal set %1 at %2", usbIds(s->device().productIdentity), printable(s->device().path)) << "\n"
          << facts.firmwareText() << "\n"
          // TRANSLATORS: zentrove info: the serial number (S/N) of a set that has none.
          << (facts.serial ? facts.serialText() : std::string(tr("S/N: unknown"))) << "\n"
          << (onFactory ? tr("Calibration in use: factory settings") : tr("Calibration in use: user setting")) << "\n"
          << tr("Dead zones, percent of the travel:") << "\n";
    // TRANSLATORS: zentrove info: the pedals at the heads of the lines of their dead zones.
    const char* const pedals[kPedalCount] = {trc("pedal", "clutch"), trc("pedal", "brake"), trc("pedal", "gas")};
    for (int pedal = 0; pedal < kPedalCount; ++pedal) {
        std::string line = padded(std::string("  ") + pedals[pedal], 10);
        const char* between = "";
        for (const DeadZone z : kStoredDeadZones)
            if (pedalOf(z) == pedal) {
                // TRANSLATORS: zentrove info: a pedal's dead zone at the beginning or the end of its
                // travel; %1 is its size in percent of the travel.
                const std::string size = endOf(z) == TravelEnd::Beginning ? tr("beginning %1", percentText(dz[z]))
                                                                          // TRANSLATORS: zentrove info: a pedal's dead zone at
                                                                          // the end of its travel; %1 is its size in percent.
                                                                          : tr("end %1", percentText(dz[z]));
                line += between + size;
                between = "  ";
            }
        c.out << line << "\n";
    }
    if (live)
        c.out << tr("Brake force: %1", live->brakeForce) << "\n"
              // TRANSLATORS: zentrove info: where the pedals are, in percent of their travel.
              << tr("Live positions, percent: clutch %1, brake %2, gas %3", percentText(live->axisPositions[0]),
                    percentText(live->axisPositions[1]), percentText(live->axisPositions[2]))
              << "\n";
    else c.out << tr("No input reports: brake force and positions unknown") << "\n";
    return 0;
}

// The settings the set runs on, as a settings file holds them; none and `error` without the set.
std::optional<SettingsFile> settingsOfSet(CommandContext& c, const char* who, std::string& error) {
    CommandSession s(c);
    if (!s.open(who, SetLock::Access::Read, error)) return std::nullopt;
    SettingsFile f;
    f.serial = s->facts().serialNumber();
    f.settings.deadZones = s->settings().derived.deadZones;
    const auto live = s->liveAsRead();
    f.settings.brakeForce = live ? live->brakeForce : s->block().u8(CalibrationBlock::kBrakeForce);
    return f;
}

int exportSettings(CommandContext& c, const std::string& path) {
    // Refused before the write would make the missing folders of a name that is no file's.
    const std::filesystem::path p = std::filesystem::u8path(path);
    std::error_code ec;
    if (p.filename().empty() || p.filename() == "." || p.filename() == ".." || std::filesystem::is_directory(p, ec))
        return failed(c, tr("%1: is a folder, not a file's name; nothing written", printable(path)));
    std::string error;
    const auto f = settingsOfSet(c, "zentrove export", error);
    if (!f) return failed(c, error);
    if (!writeFileAtomically(path, formatSettingsFile(*f), error)) return failed(c, error);
    // TRANSLATORS: zentrove export; %1 is the file, of a set without a serial number.
    c.out << (f->serial.empty() ? tr("Settings of the set written to %1", printable(path))
                                // TRANSLATORS: zentrove export; %1 is the set's serial number, %2 the file.
                                : tr("Settings of %1 written to %2", printable(f->serial), printable(path)))
          << "\n";
    return 0;
}

// A write before a launch: none when the set holds the values already; what the set held, to
// be put back after.
struct LaunchWrite {
    std::optional<CalibrationBackup> before;  // set when the write was made
};

int writeSettings(CommandContext& c, const SettingsFile& file, const std::string& path,
                  const std::optional<std::string>& profile, const char* who, bool force, LaunchWrite* launch = nullptr);

int importSettings(CommandContext& c, const std::string& path, bool force) {
    std::string text, error;
    if (!readBoundedFile(path, kMaxSettingsBytes, text, error)) return failed(c, nothingWritten(error));
    std::vector<std::string> warnings;
    const auto file = parseSettingsFile(text, error, &warnings);
    if (!file) return failed(c, nothingWritten(printable(path) + ": " + error));
    for (const std::string& w : warnings) c.err << "zentrove: " << printable(path) << ": " << w << "\n";
    return writeSettings(c, *file, path, std::nullopt, "zentrove import", force);
}

// Writes `file` (read from `path`: the profile of that name, or a settings file) as the window's
// Apply does.
int writeSettings(CommandContext& c, const SettingsFile& file, const std::string& path,
                  const std::optional<std::string>& profile, const char* who, bool force, LaunchWrite* launch) {
    std::string error;
    CommandSession s(c);
    if (!s.open(who, SetLock::Access::Write, error)) return failed(c, error);
    const std::string serial = s->facts().serialNumber();
    if (!force && !file.serial.empty() && file.serial != serial) {
        if (!profile)
            // TRANSLATORS: %1 is the serial number the file names, %2 the attached set's.
            return failed(c, tr("the file is from the set %1, not %2; --force writes it anyway", printable(file.serial), serial));
        // TRANSLATORS: %1 is the profile's name, %2 the serial number it names, %3 the attached set's.
        return failed(c, tr("the profile '%1' is from the set %2, not %3; --force writes it anyway", printable(*profile),
                            printable(file.serial), serial));
    }
    SetWriteRequest r;
    r.settings = file.settings;
    const DeadZones& asked = file.settings.deadZones;
    const SetLimits limits = s->limits();
    const DeadZones held = heldAs(s->block(), asked, limits);
    // Every launch of a game would wear the set's memory: what it holds already is not written.
    if (launch != nullptr && held == s->settings().derived.deadZones &&
        file.settings.brakeForce == s->block().u8(CalibrationBlock::kBrakeForce)) {
        c.out << (!profile ? std::string(tr("The set holds the file already; nothing written."))
                           : tr("The set holds the profile '%1' already; nothing written.", printable(*profile)))
              << "\n";
        return 0;
    }
    const CalibrationBackup before = backupOf(s.session());
    const std::string failure = commandWrite(c, s, r, [&](const NotHeld& bad) {
        const std::string field = settingsField(bad.deadZone);
        // A value the set would report back as it is was refused for its pair.
        if (!bad.overPair)
            // TRANSLATORS: %1 is the file, %2 a field of it (deadZones.clutch.beginning), %3 its value,
            // %4 what the set would give back, %5 the value nearest to it that the set holds.
            return tr("%1: '%2' %3 cannot be stored in this set (it would read back as %4); the nearest value it can hold "
                      "is %5; nothing written",
                      printable(path), field, bad.asked, bad.readsBackAs, bad.nearest);
        // TRANSLATORS: %1 is the file, %2 a field of it (deadZones.clutch.beginning), %3 its value,
        // %4 the most a pedal's two dead zones may be together, %5 the value nearest to %3 that the set holds.
        return tr("%1: '%2' %3 cannot be stored in this set (a pedal's two dead zones together stay at or below %4 "
                  "as the set holds them); the nearest value it can hold is %5; nothing written",
                  printable(path), field, bad.asked, kPairLimit, bad.nearest);
    });
    if (!failure.empty()) return failed(c, failure);
    if (launch != nullptr) launch->before = before;
    c.out << tr("Written and verified; the set runs on it.") << " " << toSave(c) << "\n";
    // Where the set's steps are coarser than the file's units, say what it holds. Not "the nearest":
    // the clutch and gas round up, the brake's per mille down.
    for (const DeadZone z : kStoredDeadZones)
        if (held[z] != asked[z]) {
            const auto pedal = static_cast<std::size_t>(pedalOf(z));
            const double span = static_cast<double>(limits.axisMax[pedal]) - limits.axisMin[pedal];
            const double step = pedal == kBrake ? 65.535 : 65535.0 / std::max(span, 1.0);
            char steps[24];
            std::snprintf(steps, sizeof steps, "%.1f", step);
            // TRANSLATORS: after an import: %1 is a field of the file (deadZones.clutch.beginning),
            // %2 its value, %3 the value the set holds, %4 the size of the set's steps.
            c.out << "  " << tr("%1 %2 is held as %3 (the set keeps it in steps of %4)", settingsField(z), asked[z], held[z], steps)
                  << "\n";
        }
    return 0;
}

void printBackups(CommandContext& c, const std::string& folder, const std::string& serial, bool asJson) {
    const std::vector<BackupFile> files = scanBackups(folder);
    if (asJson) {
        json all = json::array();
        for (const BackupFile& f : files) {
            json one = {{"path", f.path}};
            if (const auto& b = f.backup) {
                one["time"] = b->time;
                one["future"] = f.future;
                one["calibration"] = b->calibrationId == 1 ? "user" : "factory";
                one["deadZones"] = deadZonesJson(deriveSettings(b->block, 0.0f).deadZones);
                one["brakeForce"] = b->block.u8(CalibrationBlock::kBrakeForce);
                one["firmware"] = b->firmware;
                if (!f.warning.empty()) one["warning"] = f.warning;
            } else {
                one["unreadable"] = true;
            }
            all.push_back(one);
        }
        c.out << dumped({{"serial", serial}, {"backups", all}});
        return;
    }
    // TRANSLATORS: zentrove backups; %1 is the set's serial number.
    if (files.empty()) c.out << tr("no backups of %1", printable(serial)) << "\n";
    // TRANSLATORS: zentrove backups: the calibration a backup is of, in a column of its own.
    const std::string user = trc("calibration", "user");
    // TRANSLATORS: zentrove backups: the calibration a backup is of, in a column of its own.
    const std::string factory = trc("calibration", "factory");
    const std::size_t width = std::max(characters(user), characters(factory));
    for (const BackupFile& f : files) {
        if (const auto& b = f.backup)
            // TRANSLATORS: zentrove backups: after a backup's time when it is later than now.
            c.out << b->time << (f.future ? std::string(" ") + tr("(in the future)") : "") << "  "
                  << padded(b->calibrationId == 1 ? user : factory, width) << "  " << describeValues(*b) << "  "
                  << printable(f.path) << "\n";
        // TRANSLATORS: zentrove backups: in place of a backup's time and values, before its file.
        else c.out << tr("(unreadable)") << "  " << printable(f.path) << "\n";
    }
}

// The backups of the set named by its serial, else of the only set that has backups, else of
// the attached set.
int listBackupsOfSet(CommandContext& c, const std::optional<std::string>& serial, bool asJson) {
    if (serial) {
        const std::string name = serialName(*serial);
        if (name != *serial) return failed(c, tr("'%1' is not a serial number (digits, letters and dashes)", printable(*serial)));
        printBackups(c, backupFolder(c.stateHome, name), name, asJson);
        return 0;
    }
    const std::vector<std::string> serials = serialsWithBackups(c.stateHome);
    if (serials.size() == 1) {
        printBackups(c, backupFolder(c.stateHome, serials[0]), serials[0], asJson);
        return 0;
    }
    CommandSession s(c);
    std::string error;
    if (!s.open("zentrove backups", SetLock::Access::Read, error)) {
        // No set attached and none has backups: an empty listing. A set that is there but cannot
        // be had (in use, no permission) is told.
        const std::vector<HidDeviceInfo> found = serials.empty() ? c.hid.enumerate() : std::vector<HidDeviceInfo>{};
        if (serials.empty() &&
            std::none_of(found.begin(), found.end(), [&](const HidDeviceInfo& d) { return d.productIdentity == c.identity; })) {
            if (asJson) c.out << dumped({{"serial", nullptr}, {"backups", json::array()}});
            else c.out << tr("no backups of any set") << "\n";
            return 0;
        }
        if (serials.empty()) return failed(c, error);
        std::string names;
        for (const std::string& n : serials) names += (names.empty() ? "" : ", ") + n;
        // TRANSLATORS: %1 says why the attached set cannot be read, %2 is a list of serial numbers.
        return failed(c, tr("%1; backups are kept of %2: `zentrove backups SERIAL` lists one", error, names));
    }
    const std::string attached = setName(s.session());
    s.close();
    printBackups(c, backupFolder(c.stateHome, attached), attached, asJson);
    return 0;
}

int restore(CommandContext& c, const std::string& path, bool force) {
    std::string error, warning;
    const auto backup = readBackup(path, error, &warning);
    if (!backup) return failed(c, nothingWritten(printable(error)));
    // A backup without a checksum may have been changed by anyone: only when the user says so.
    if (!warning.empty() && !force)
        // TRANSLATORS: %1 is the backup's file, %2 what cannot be checked in it.
        return failed(c, tr("%1: %2; nothing written (--force writes it anyway)", printable(path), warning));
    // TRANSLATORS: %1 is the backup's file, %2 what cannot be checked in it.
    if (!warning.empty()) c.err << "zentrove: " << tr("%1: %2; written as --force asks", printable(path), warning) << "\n";
    CommandSession s(c);
    if (!s.open("zentrove restore", SetLock::Access::Write, error)) return failed(c, error);
    const std::string serial = setName(s.session());
    if (!force && backup->serial != serial)
        // TRANSLATORS: %1 is the serial number the backup names, %2 the attached set's.
        return failed(c, tr("the backup is of the set %1, not %2; --force writes it anyway", backup->serial, serial));
    const SetWriteRequest r = restoreRequest(*backup);
    if (r.kind == SetWriteRequest::Kind::Block)
        if (const std::string problem = blockProblem(backup->block, s->probe().factoryBrakeScale); !problem.empty()) {
            if (!force)
                // TRANSLATORS: %1 is the backup's file, %2 what is wrong with the calibration block in it.
                return failed(c, tr("%1: the backup's block makes no sense: %2; nothing written (--force writes it anyway)",
                                    printable(path), problem));
            // TRANSLATORS: %1 is the backup's file, %2 what is wrong with the calibration block in it.
            c.err << "zentrove: " << tr("%1: the backup's block makes no sense: %2; written as --force asks", printable(path), problem)
                  << "\n";
        }
    if (const std::string failure = commandWrite(c, s, r); !failure.empty()) return failed(c, failure);
    // TRANSLATORS: %1 is the backup's time (UTC, as 2026-12-16T01:23:45Z).
    c.out << tr("Restored the backup of %1.", backup->time) << " " << toSave(c) << "\n";
    return 0;
}

int listProfiles(CommandContext& c, bool asJson) {
    const std::vector<Profile> profiles = scanProfiles(c.configHome);
    if (asJson) {
        json all = json::array();
        for (const Profile& p : profiles) {
            if (const auto& f = p.settings)
                all.push_back({{"name", p.name}, {"serial", f->serial}, {"deadZones", deadZonesJson(f->settings.deadZones)},
                               {"brakeForce", f->settings.brakeForce}});
            else all.push_back({{"name", p.name}, {"unreadable", true}, {"problem", p.problem}});
        }
        c.out << dumped({{"profiles", all}});
        return 0;
    }
    if (profiles.empty()) c.out << tr("no profiles (`zentrove profile save NAME` keeps the set's settings as one)") << "\n";
    for (const Profile& p : profiles) {
        if (const auto& f = p.settings)
            c.out << printable(p.name) << "  " << describeSettings(f->settings) << "  "
                  // TRANSLATORS: zentrove profiles, at the end of a profile's line: the set it was kept of.
                  << (f->serial.empty() ? std::string(tr("of any set"))
                                        // TRANSLATORS: zentrove profiles, at the end of a profile's line: the
                                        // set it was kept of; %1 is the set's serial number.
                                        : tr("of %1", printable(f->serial)))
                  << "\n";
        // TRANSLATORS: zentrove profiles, after a profile's name; %1 says why its file cannot be read.
        else c.out << printable(p.name) << "  " << tr("(unreadable: %1)", printable(p.problem)) << "\n";
    }
    return 0;
}

// After a launch: the block the set held before the profile was written, written back as
// `restore` writes a backup, to the set it was taken from.
void putBack(CommandContext& c, const CalibrationBackup& before) {
    // TRANSLATORS: %1 says what failed once the launched command ended.
    const auto notBack = [](const std::string& why) { return tr("%1; what the set held before is not written back", why); };
    CommandSession s(c);
    std::string error;
    if (!s.open("zentrove profile apply", SetLock::Access::Write, error)) {
        failed(c, notBack(error));
        return;
    }
    if (setName(s.session()) != before.serial) {
        // TRANSLATORS: %1 is the serial number of the set attached now, %2 that of the set written before.
        failed(c, tr("the set attached now is %1, not %2; what the set held before is not written back", setName(s.session()),
                     before.serial));
        return;
    }
    if (const std::string failure = commandWrite(c, s, restoreRequest(before)); !failure.empty()) {
        failed(c, notBack(failure));
        return;
    }
    c.out << tr("What the set held before is written back.") << " " << toSave(c) << "\n";
}

// profile apply NAME -- COMMAND: the profile applied, then COMMAND run with the set free for it
// (no lock held, the device closed); its status is the exit status. Once the profile is read
// the command runs whatever happens to the write: a game is not kept from starting by its set.
int launch(CommandContext& c, const std::string& name, const std::vector<std::string>& program, bool force,
           bool restoreAfter) {
    std::string error;
    std::vector<std::string> warnings;
    const auto f = readProfile(c.configHome, name, error, &warnings);
    // TRANSLATORS: %1 says why the profile cannot be read.
    if (!f) return failed(c, tr("%1; nothing written, nothing run", error));
    const std::string path = profilePath(c.configHome, name);
    for (const std::string& w : warnings) c.err << "zentrove: " << printable(path) << ": " << w << "\n";
    LaunchWrite written;
    if (writeSettings(c, *f, path, name, "zentrove profile apply", force, &written) != 0)
        // TRANSLATORS: %1 is the profile's name, %2 the command run all the same.
        c.err << "zentrove: " << tr("the profile '%1' is not applied; %2 runs without it", printable(name), printable(program[0]))
              << "\n";
    c.out.flush();
    c.err.flush();
    const int status = c.runProgram ? c.runProgram(program, error) : runProgram(program, error);
    if (!error.empty()) c.err << "zentrove: " << printable(error) << "\n";
    if (restoreAfter && written.before) putBack(c, *written.before);
    return status;
}

// profile save|apply|delete NAME, profile rename NAME NEW
int profile(CommandContext& c, const std::vector<std::string>& operands, bool force) {
    const std::string& verb = operands[0];
    const std::string& name = operands[1];
    if (c.configHome.empty()) return failed(c, tr("no configuration folder to keep profiles in"));
    // A new name (save's, rename's second) keeps the rules for new names; a kept profile may be
    // one made before them.
    for (std::size_t i = 1; i < operands.size(); ++i) {
        const bool made = verb == "save" || i == 2;
        if (const std::string problem = made ? profileNameProblem(operands[i]) : keptProfileNameProblem(operands[i]);
            !problem.empty())
            return failed(c, nameProblem(operands[i], problem));
    }
    const std::string path = profilePath(c.configHome, name);
    std::string error;
    if (verb == "save") {
        // One of the name in another case or composition is this profile, under its own name.
        const auto kept = keptProfileName(c.configHome, name);
        if (kept && !force)
            return failed(c, tr("there is a profile '%1' already; --force replaces it", printable(*kept)));
        const auto f = settingsOfSet(c, "zentrove profile save", error);
        if (!f) return failed(c, error);
        if (!saveProfile(c.configHome, kept.value_or(name), *f, error)) return failed(c, error);
        // TRANSLATORS: %1 is the profile's name, of a set without a serial number.
        c.out << (f->serial.empty() ? tr("The settings of the set kept as the profile '%1'", printable(kept.value_or(name)))
                                    // TRANSLATORS: %1 is the set's serial number, %2 the profile's name.
                                    : tr("The settings of %1 kept as the profile '%2'", printable(f->serial),
                                         printable(kept.value_or(name))))
              << "\n";
        return 0;
    }
    if (verb == "apply") {
        std::vector<std::string> warnings;
        const auto f = readProfile(c.configHome, name, error, &warnings);
        if (!f) return failed(c, nothingWritten(error));
        for (const std::string& w : warnings) c.err << "zentrove: " << printable(path) << ": " << w << "\n";
        return writeSettings(c, *f, path, name, "zentrove profile apply", force);
    }
    if (verb == "delete") {
        if (!deleteProfile(c.configHome, name, error)) return failed(c, error);
        c.out << tr("The profile '%1' is deleted", printable(name)) << "\n";
        return 0;
    }
    const std::string& to = operands[2];
    if (!renameProfile(c.configHome, name, to, error)) return failed(c, error);
    // TRANSLATORS: %1 is the profile's name before, %2 its new name.
    c.out << tr("The profile '%1' is now '%2'", printable(name), printable(to)) << "\n";
    return 0;
}

int reset(CommandContext& c) {
    CommandSession s(c);
    std::string error;
    if (!s.open("zentrove reset", SetLock::Access::Write, error)) return failed(c, error);
    SetWriteRequest r;
    r.kind = SetWriteRequest::Kind::Factory;
    if (const std::string failure = commandWrite(c, s, r); !failure.empty()) return failed(c, failure);
    c.out << tr("The set runs on its factory calibration.") << " " << toSave(c) << "\n";
    return 0;
}

}  // namespace

int runCommand(const CommandLine& cl, CommandContext& c) {
    c.withoutBackup = c.withoutBackup || cl.noBackup;
    const std::string file = cl.operands.empty() ? "" : cl.operands[0];
    c.json = cl.json;
    if (cl.command == "list") return list(c, cl.json);
    if (cl.command == "info") return info(c, cl.json);
    if (cl.command == "export") return exportSettings(c, file);
    if (cl.command == "import") return importSettings(c, file, cl.force);
    if (cl.command == "backups")
        return listBackupsOfSet(c, cl.operands.empty() ? std::nullopt : std::optional<std::string>(cl.operands[0]), cl.json);
    if (cl.command == "restore") return restore(c, file, cl.force);
    if (cl.command == "reset") return reset(c);
    if (cl.command == "profiles") return listProfiles(c, cl.json);
    if (cl.command == "profile" && !cl.program.empty()) {
        if (c.configHome.empty()) return failed(c, tr("no configuration folder to keep profiles in"));
        if (const std::string problem = keptProfileNameProblem(cl.operands[1]); !problem.empty())
            return failed(c, nameProblem(cl.operands[1], problem));
        return launch(c, cl.operands[1], cl.program, cl.force, cl.restore);
    }
    if (cl.command == "profile") return profile(c, cl.operands, cl.force);
    c.err << "zentrove: " << tr("unknown command '%1'", printable(cl.command)) << "\n";
    if (c.json) c.out << failureJson(tr("unknown command '%1'", cl.command), 2);
    return 2;
}

std::string failureJson(const std::string& message, int status) {
    return dumped({{"error", message}, {"status", status}});
}

}  // namespace zentrove
