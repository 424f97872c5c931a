#include "app/Doctor.h"

#include "app/cli/Commands.h"
#include "doctor/ControllerDoctor.h"
#include "platform/Messages.h"
#include "platform/Printable.h"

#include <cstdio>

#include <nlohmann/json.hpp>

namespace zentrove {

namespace {

const char* statusName(Finding::Status s) {
    switch (s) {
        case Finding::Status::Ok: return "ok";
        case Finding::Status::Fix: return "fix";
        case Finding::Status::Note: return "note";
    }
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // when a new status is left out above.
    return "note";
}

// The status as the doctor's lines for people start with it.
const char* statusLabel(Finding::Status s) {
    switch (s) {
        // TRANSLATORS: the first word of a line of `zentrove doctor`: the finding is as it should be. Short.
        case Finding::Status::Ok: return trc("doctor's finding", "ok");
        // TRANSLATORS: the first word of a line of `zentrove doctor`: the finding needs to be fixed. Short.
        case Finding::Status::Fix: return trc("doctor's finding", "fix");
        // TRANSLATORS: the first word of a line of `zentrove doctor`: the finding is for information. Short.
        case Finding::Status::Note: return trc("doctor's finding", "note");
    }
    return trc("doctor's finding", "note");
}

}  // namespace

// The input stack wins when it is present. Otherwise both the HID backend and the controller API
// are needed, and one alone gives false. On false, report is left as the caller passed it.
bool examineSystem(std::uint32_t identity, const DoctorSystem& system, DoctorReport& report, const DoctorPlaces& places) {
    if (system.inputs != nullptr) {
        report = examine(*system.inputs, identity, places);
        return true;
    }
    if (system.hid != nullptr && system.controllers != nullptr) {
        report = examineGameControllers(system.hid->enumerate(), *system.controllers, identity);
        return true;
    }
    return false;
}

int runDoctor(const CommandLine& cl, std::uint32_t identity, const DoctorSystem& system, std::ostream& out,
              std::ostream& err, const DoctorPlaces& places) {
    if (cl.printHwdb) {
        out << hwdbEntry(identity);
        return 0;
    }
    if (cl.fixSession) {
        if (system.inputs == nullptr) {
            err << "zentrove: "
                << tr("--fix-session changes what Linux's kernel made of the set; here games read the set itself, and a dead zone "
                      "is each game's own setting")
                << "\n";
            return 1;
        }
        std::vector<std::string> lines;
        const bool ok = fixSession(*system.inputs, identity, lines);
        for (const std::string& l : lines) (ok ? out : err) << (ok ? "" : "zentrove: ") << printable(l) << "\n";
        if (ok) out << tr("This lasts until the set is unplugged.") << "\n";
        return ok ? 0 : 1;
    }
    DoctorReport report;
    if (!examineSystem(identity, system, report, places)) {
        const char* why = tr("doctor cannot look at how games read devices on this system");
        err << "zentrove: " << why << "\n";
        if (cl.json) out << failureJson(why, 1);
        return 1;
    }
    const int status = report.somethingToFix() ? 1 : 0;
    if (cl.json) {
        nlohmann::ordered_json j;
        j["set"] = usbIds(identity);
        j["somethingToFix"] = status == 1;
        j["findings"] = nlohmann::ordered_json::array();
        for (const Finding& f : report.findings)
            j["findings"].push_back({{"topic", f.topic}, {"status", statusName(f.status)}, {"text", f.text},
                                     {"consequence", f.consequence}, {"fix", f.fix}});
        out << j.dump(2, ' ', true, nlohmann::ordered_json::error_handler_t::replace) << "\n";
        return status;
    }
    // Names and paths come from the device and sysfs: no control character reaches the terminal.
    // The topic is a name, as --json gives it and as the findings' texts refer to it.
    for (const Finding& f : report.findings) {
        const std::string text = printable(f.text), consequence = printable(f.consequence), fix = printable(f.fix);
        out << statusLabel(f.status) << (f.status == Finding::Status::Ok ? "   " : "  ") << f.topic << ": ";
        if (consequence.empty() && fix.empty()) out << text;
        // TRANSLATORS: a finding of the doctor's: %1 what was found, %2 what it means for games.
        else if (fix.empty()) out << tr("%1; %2", text, consequence);
        // TRANSLATORS: a finding of the doctor's: %1 what was found, %2 what to do about it.
        else if (consequence.empty()) out << tr("%1. Fix: %2", text, fix);
        // TRANSLATORS: a finding of the doctor's: %1 what was found, %2 what it means for games, %3 what to do about it.
        else out << tr("%1; %2. Fix: %3", text, consequence, fix);
        out << "\n";
    }
    return status;
}

}  // namespace zentrove
