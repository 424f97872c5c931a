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

namespace zentrove {
namespace {

using json = nlohmann::ordered_json;

constexpr const char* kUnplugToSave = "To save your settings, please UNPLUG the device.";

// How the written settings are kept: a real set keeps them once unplugged; the demo set has
// kept them in its memory file already.
std::string toSave(const CommandContext& c) {
    if (c.keptIn.empty()) return kUnplugToSave;
    return "The demo set keeps it in " + printable(c.keptIn) + "; there is nothing to unplug.";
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
    if (found.empty() && !asJson) c.out << "no game controllers found\n";
    for (const HidDeviceInfo& d : found) {
        const bool supported = d.productIdentity == c.identity;
        std::string state = "can be opened";
        if (d.accessError == EACCES || d.accessError == EPERM) state = std::string("no permission: ") + permissionHelp();
        else if (d.accessError == EBUSY) state = "held by another program";
        else if (d.accessError != 0) state = std::string("cannot be opened: ") + std::strerror(d.accessError);
        else if (supported) {
            if (const std::string holder = SetLock::holderOf(c.lockDir, d.path); !holder.empty())
                state = "in use (" + holder + ")";
        }
        // A set of other ids declares the settings report as the supported set's does.
        const bool settingsReport = declaresSettingsReport(d);
        if (asJson)
            all.push_back({{"path", d.path}, {"ids", usbIds(d.productIdentity)}, {"name", d.name}, {"supported", supported},
                           {"openable", d.accessError == 0}, {"state", state}, {"settingsReport", settingsReport}});
        else
            c.out << printable(d.path) << "  " << usbIds(d.productIdentity) << "  \"" << printable(d.name) << "\"  "
                  << (supported ? "the supported pedal set" : "not the supported set")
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
    c.out << "Pedal set " << usbIds(s->device().productIdentity) << " at " << printable(s->device().path) << "\n"
          << facts.firmwareText() << "\n"
          << (facts.serial ? facts.serialText() : std::string("S/N: unknown")) << "\n"
          << "Calibration in use: " << (onFactory ? "factory settings" : "user setting") << "\n"
          << "Dead zones, percent of the travel:\n";
    for (int pedal = 0; pedal < kPedalCount; ++pedal) {
        std::string line = std::string("  ") + kPedalNames[pedal];
        line.resize(10, ' ');
        for (const DeadZone z : kStoredDeadZones)
            if (pedalOf(z) == pedal) line += std::string(line.size() > 10 ? "  " : "") + endName(endOf(z)) + " " + percentText(dz[z]);
        c.out << line << "\n";
    }
    if (live)
        c.out << "Brake force: " << live->brakeForce << "\n"
              << "Live positions, percent: clutch " << percentText(live->axisPositions[0]) << ", brake "
              << percentText(live->axisPositions[1]) << ", gas " << percentText(live->axisPositions[2]) << "\n";
    else c.out << "No input reports: brake force and positions unknown\n";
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
        return failed(c, printable(path) + ": is a folder, not a file's name; nothing written");
    std::string error;
    const auto f = settingsOfSet(c, "zentrove export", error);
    if (!f) return failed(c, error);
    if (!writeFileAtomically(path, formatSettingsFile(*f), error)) return failed(c, error);
    c.out << "Settings of " << (f->serial.empty() ? "the set" : printable(f->serial)) << " written to " << printable(path) << "\n";
    return 0;
}

// A write before a launch: none when the set holds the values already; what the set held, to
// be put back after.
struct LaunchWrite {
    std::optional<CalibrationBackup> before;  // set when the write was made
};

int writeSettings(CommandContext& c, const SettingsFile& file, const std::string& path, const std::string& what,
                  const char* who, bool force, LaunchWrite* launch = nullptr);

int importSettings(CommandContext& c, const std::string& path, bool force) {
    std::string text, error;
    if (!readBoundedFile(path, kMaxSettingsBytes, text, error)) return failed(c, error + "; nothing written");
    std::vector<std::string> warnings;
    const auto file = parseSettingsFile(text, error, &warnings);
    if (!file) return failed(c, printable(path) + ": " + error + "; nothing written");
    for (const std::string& w : warnings) c.err << "zentrove: " << printable(path) << ": " << w << "\n";
    return writeSettings(c, *file, path, "the file", "zentrove import", force);
}

// Writes `file` (read from `path`, which is `what`) as the window's Apply does.
int writeSettings(CommandContext& c, const SettingsFile& file, const std::string& path, const std::string& what,
                  const char* who, bool force, LaunchWrite* launch) {
    std::string error;
    CommandSession s(c);
    if (!s.open(who, SetLock::Access::Write, error)) return failed(c, error);
    const std::string serial = s->facts().serialNumber();
    if (!force && !file.serial.empty() && file.serial != serial)
        return failed(c, what + " is from the set " + printable(file.serial) + ", not " + serial +
                             "; --force writes it anyway");
    SetWriteRequest r;
    r.settings = file.settings;
    const DeadZones& asked = file.settings.deadZones;
    const SetLimits limits = s->limits();
    const DeadZones held = heldAs(s->block(), asked, limits);
    // Every launch of a game would wear the set's memory: what it holds already is not written.
    if (launch != nullptr && held == s->settings().derived.deadZones &&
        file.settings.brakeForce == s->block().u8(CalibrationBlock::kBrakeForce)) {
        c.out << "The set holds " << what << " already; nothing written.\n";
        return 0;
    }
    const CalibrationBackup before = backupOf(s.session());
    const std::string failure = commandWrite(c, s, r, [&](const NotHeld& bad) {
        const std::string field = settingsField(bad.deadZone);
        // A value the set would report back as it is was refused for its pair.
        const std::string why = !bad.overPair ? "it would read back as " + std::to_string(bad.readsBackAs)
                                              : "a pedal's two dead zones together stay at or below " +
                                                    std::to_string(kPairLimit) + " as the set holds them";
        return printable(path) + ": '" + field + "' " + std::to_string(bad.asked) +
               " cannot be stored in this set (" + why + "); the nearest value it can hold is " +
               std::to_string(bad.nearest) + "; nothing written";
    });
    if (!failure.empty()) return failed(c, failure);
    if (launch != nullptr) launch->before = before;
    c.out << "Written and verified; the set runs on it. " << toSave(c) << "\n";
    // Where the set's steps are coarser than the file's units, say what it holds. Not "the nearest":
    // the clutch and gas round up, the brake's per mille down.
    for (const DeadZone z : kStoredDeadZones)
        if (held[z] != asked[z]) {
            const auto pedal = static_cast<std::size_t>(pedalOf(z));
            const double span = static_cast<double>(limits.axisMax[pedal]) - limits.axisMin[pedal];
            const double step = pedal == kBrake ? 65.535 : 65535.0 / std::max(span, 1.0);
            char text[48];
            std::snprintf(text, sizeof text, " (the set keeps it in steps of %.1f)\n", step);
            c.out << "  " << settingsField(z) << " " << asked[z] << " is held as " << held[z] << text;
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
    if (files.empty()) c.out << "no backups of " << printable(serial) << "\n";
    for (const BackupFile& f : files) {
        if (const auto& b = f.backup)
            c.out << b->time << (f.future ? " (in the future)" : "") << "  " << (b->calibrationId == 1 ? "user   " : "factory") << "  " << describeValues(*b)
                  << "  " << printable(f.path) << "\n";
        else c.out << "(unreadable)  " << printable(f.path) << "\n";
    }
}

// The backups of the set named by its serial, else of the only set that has backups, else of
// the attached set.
int listBackupsOfSet(CommandContext& c, const std::optional<std::string>& serial, bool asJson) {
    if (serial) {
        const std::string name = serialName(*serial);
        if (name != *serial) return failed(c, "'" + printable(*serial) + "' is not a serial number (digits, letters and dashes)");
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
            else c.out << "no backups of any set\n";
            return 0;
        }
        if (serials.empty()) return failed(c, error);
        std::string names;
        for (const std::string& n : serials) names += (names.empty() ? "" : ", ") + n;
        return failed(c, error + "; backups are kept of " + names + ": `zentrove backups SERIAL` lists one");
    }
    const std::string attached = setName(s.session());
    s.close();
    printBackups(c, backupFolder(c.stateHome, attached), attached, asJson);
    return 0;
}

int restore(CommandContext& c, const std::string& path, bool force) {
    std::string error, warning;
    const auto backup = readBackup(path, error, &warning);
    if (!backup) return failed(c, printable(error) + "; nothing written");
    // A backup without a checksum may have been changed by anyone: only when the user says so.
    if (!warning.empty() && !force)
        return failed(c, printable(path) + ": " + warning + "; nothing written (--force writes it anyway)");
    if (!warning.empty()) c.err << "zentrove: " << printable(path) << ": " << warning << "; written as --force asks\n";
    CommandSession s(c);
    if (!s.open("zentrove restore", SetLock::Access::Write, error)) return failed(c, error);
    const std::string serial = setName(s.session());
    if (!force && backup->serial != serial)
        return failed(c, "the backup is of the set " + backup->serial + ", not " + serial + "; --force writes it anyway");
    const SetWriteRequest r = restoreRequest(*backup);
    if (r.kind == SetWriteRequest::Kind::Block)
        if (const std::string problem = blockProblem(backup->block, s->probe().factoryBrakeScale); !problem.empty()) {
            if (!force) return failed(c, printable(path) + ": the backup's block makes no sense: " + problem + "; nothing written (--force writes it anyway)");
            c.err << "zentrove: " << printable(path) << ": the backup's block makes no sense: " << problem << "; written as --force asks\n";
        }
    if (const std::string failure = commandWrite(c, s, r); !failure.empty()) return failed(c, failure);
    c.out << "Restored the backup of " << backup->time << ". " << toSave(c) << "\n";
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
    if (profiles.empty()) c.out << "no profiles (`zentrove profile save NAME` keeps the set's settings as one)\n";
    for (const Profile& p : profiles) {
        if (const auto& f = p.settings)
            c.out << printable(p.name) << "  " << describeSettings(f->settings) << "  of "
                  << (f->serial.empty() ? std::string("any set") : printable(f->serial)) << "\n";
        else c.out << printable(p.name) << "  (unreadable: " << printable(p.problem) << ")\n";
    }
    return 0;
}

// After a launch: the block the set held before the profile was written, written back as
// `restore` writes a backup, to the set it was taken from.
void putBack(CommandContext& c, const CalibrationBackup& before) {
    const std::string notBack = "; what the set held before is not written back";
    CommandSession s(c);
    std::string error;
    if (!s.open("zentrove profile apply", SetLock::Access::Write, error)) {
        failed(c, error + notBack);
        return;
    }
    if (setName(s.session()) != before.serial) {
        failed(c, "the set attached now is " + setName(s.session()) + ", not " + before.serial + notBack);
        return;
    }
    if (const std::string failure = commandWrite(c, s, restoreRequest(before)); !failure.empty()) {
        failed(c, failure + notBack);
        return;
    }
    c.out << "What the set held before is written back. " << toSave(c) << "\n";
}

// profile apply NAME -- COMMAND: the profile applied, then COMMAND run with the set free for it
// (no lock held, the device closed); its status is the exit status. Once the profile is read
// the command runs whatever happens to the write: a game is not kept from starting by its set.
int launch(CommandContext& c, const std::string& name, const std::vector<std::string>& program, bool force,
           bool restoreAfter) {
    std::string error;
    std::vector<std::string> warnings;
    const auto f = readProfile(c.configHome, name, error, &warnings);
    if (!f) return failed(c, error + "; nothing written, nothing run");
    const std::string path = profilePath(c.configHome, name);
    for (const std::string& w : warnings) c.err << "zentrove: " << printable(path) << ": " << w << "\n";
    LaunchWrite written;
    if (writeSettings(c, *f, path, "the profile '" + printable(name) + "'", "zentrove profile apply", force, &written) != 0)
        c.err << "zentrove: the profile '" << printable(name) << "' is not applied; " << printable(program[0])
              << " runs without it\n";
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
    if (c.configHome.empty()) return failed(c, "no configuration folder to keep profiles in");
    // A new name (save's, rename's second) keeps the rules for new names; a kept profile may be
    // one made before them.
    for (std::size_t i = 1; i < operands.size(); ++i) {
        const bool made = verb == "save" || i == 2;
        if (const std::string problem = made ? profileNameProblem(operands[i]) : keptProfileNameProblem(operands[i]);
            !problem.empty())
            return failed(c, "'" + printable(operands[i]) + "': " + problem);
    }
    const std::string path = profilePath(c.configHome, name);
    std::string error;
    if (verb == "save") {
        // One of the name in another case or composition is this profile, under its own name.
        const auto kept = keptProfileName(c.configHome, name);
        if (kept && !force)
            return failed(c, "there is a profile '" + printable(*kept) + "' already; --force replaces it");
        const auto f = settingsOfSet(c, "zentrove profile save", error);
        if (!f) return failed(c, error);
        if (!saveProfile(c.configHome, kept.value_or(name), *f, error)) return failed(c, error);
        c.out << "The settings of " << (f->serial.empty() ? "the set" : printable(f->serial)) << " kept as the profile '"
              << printable(kept.value_or(name)) << "'\n";
        return 0;
    }
    if (verb == "apply") {
        std::vector<std::string> warnings;
        const auto f = readProfile(c.configHome, name, error, &warnings);
        if (!f) return failed(c, error + "; nothing written");
        for (const std::string& w : warnings) c.err << "zentrove: " << printable(path) << ": " << w << "\n";
        return writeSettings(c, *f, path, "the profile '" + printable(name) + "'", "zentrove profile apply", force);
    }
    if (verb == "delete") {
        if (!deleteProfile(c.configHome, name, error)) return failed(c, error);
        c.out << "The profile '" << printable(name) << "' is deleted\n";
        return 0;
    }
    const std::string& to = operands[2];
    if (!renameProfile(c.configHome, name, to, error)) return failed(c, error);
    c.out << "The profile '" << printable(name) << "' is now '" << printable(to) << "'\n";
    return 0;
}

int reset(CommandContext& c) {
    CommandSession s(c);
    std::string error;
    if (!s.open("zentrove reset", SetLock::Access::Write, error)) return failed(c, error);
    SetWriteRequest r;
    r.kind = SetWriteRequest::Kind::Factory;
    if (const std::string failure = commandWrite(c, s, r); !failure.empty()) return failed(c, failure);
    c.out << "The set runs on its factory calibration. " << toSave(c) << "\n";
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
        if (c.configHome.empty()) return failed(c, "no configuration folder to keep profiles in");
        if (const std::string problem = keptProfileNameProblem(cl.operands[1]); !problem.empty())
            return failed(c, "'" + printable(cl.operands[1]) + "': " + problem);
        return launch(c, cl.operands[1], cl.program, cl.force, cl.restore);
    }
    if (cl.command == "profile") return profile(c, cl.operands, cl.force);
    c.err << "zentrove: unknown command '" << printable(cl.command) << "'\n";
    if (c.json) c.out << failureJson("unknown command '" + cl.command + "'", 2);
    return 2;
}

std::string failureJson(const std::string& message, int status) {
    return dumped({{"error", message}, {"status", status}});
}

}  // namespace zentrove
