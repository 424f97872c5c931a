#include "app/CommandLine.h"

namespace zentrove {

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine c;
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            c.action = CommandLine::Action::Help;
            return c;
        }
        if (a == "--version") {
            c.action = CommandLine::Action::Version;
            return c;
        }
        if (a == "--demo") {
            c.demo = true;
            continue;
        }
        c.action = CommandLine::Action::Error;
        c.error = a;
        return c;
    }
    return c;
}

std::string usageText() {
    return "Usage: zentrove [--demo] [--help] [--version]\n"
           "Tunes the dead zones and the brake force of a USB pedal set (clutch, brake, gas).\n"
           "\n"
           "  --demo     run against a simulated pedal set instead of real hardware; it is\n"
           "             plugged in shortly after start, and F5 unplugs or plugs it again\n"
           "  --help     show this text and exit\n"
           "  --version  show the version and exit\n"
           "\n"
           "Without options the program looks for the real pedal set among the attached\n"
           "game controllers (hidraw devices).\n";
}

}  // namespace zentrove
