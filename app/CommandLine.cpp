#include "app/CommandLine.h"

namespace zentrove {

int parseScale(const std::string& text) {
    if (text.size() != 1 || text[0] < '1' || text[0] > '8') return 0;
    return text[0] - '0';
}

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine c;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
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
        if (a == "--scale" || a.rfind("--scale=", 0) == 0) {
            const std::string value = a == "--scale" ? (i + 1 < args.size() ? args[++i] : "") : a.substr(8);
            c.scale = parseScale(value);
            if (c.scale == 0) {
                c.action = CommandLine::Action::Error;
                c.error = a == "--scale" ? a + " " + value : a;
                return c;
            }
            continue;
        }
        c.action = CommandLine::Action::Error;
        c.error = a;
        return c;
    }
    return c;
}

std::string usageText() {
    return "Usage: zentrove [--demo] [--scale N] [--help] [--version]\n"
           "Tunes the dead zones and the brake force of a USB pedal set (clutch, brake, gas).\n"
           "\n"
           "  --demo     run against a simulated pedal set instead of real hardware; it is\n"
           "             plugged in shortly after start, and F5 unplugs or plugs it again\n"
           "  --scale N  show the window N times larger (1 to 8), every pixel an N x N block;\n"
           "             by default chosen from the desktop's scale or the display's density\n"
           "             (environment: ZENTROVE_SCALE)\n"
           "  --help     show this text and exit\n"
           "  --version  show the version and exit\n"
           "\n"
           "Without options the program looks for the real pedal set among the attached\n"
           "game controllers (hidraw devices).\n";
}

}  // namespace zentrove
