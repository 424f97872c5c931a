#include "app/Doctor.h"

#include "app/Commands.h"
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
    return "note";
}

}  // namespace

int runDoctor(const CommandLine& cl, std::uint32_t identity, InputStack* stack, std::ostream& out, std::ostream& err,
              const DoctorPlaces& places) {
    if (cl.printHwdb) {
        out << hwdbEntry(identity);
        return 0;
    }
    if (stack == nullptr) {
        err << "zentrove: doctor looks at Linux's input devices; on this system games see the set through its own HID stack\n";
        return 1;
    }
    if (cl.fixSession) {
        std::vector<std::string> lines;
        const bool ok = fixSession(*stack, identity, lines);
        for (const std::string& l : lines) (ok ? out : err) << (ok ? "" : "zentrove: ") << printable(l) << "\n";
        if (ok) out << "This lasts until the set is unplugged.\n";
        return ok ? 0 : 1;
    }
    const DoctorReport report = examine(*stack, identity, places);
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
    for (const Finding& f : report.findings) {
        out << statusName(f.status) << (f.status == Finding::Status::Ok ? "   " : "  ") << f.topic << ": " << printable(f.text);
        if (!f.consequence.empty()) out << "; " << printable(f.consequence);
        if (!f.fix.empty()) out << ". Fix: " << printable(f.fix);
        out << "\n";
    }
    return status;
}

}  // namespace zentrove
