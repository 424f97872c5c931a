/*
 * Reads the program's arguments and the device line of its config file into plain values, without
 * acting on them. parseCommandLine collects options, command and operands in one pass, then checks
 * them against a table of commands. parseScale and parseDevice return 0 for text they refuse, so 0
 * is never a valid result and callers test for it. configuredDevice uses the same parseDevice, so
 * the file and the option accept the same ids.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace zentrove {

// One digit from 1 to 8; the length test refuses "10", "08" and the empty text.
int parseScale(const std::string& text) {
    if (text.size() != 1 || text[0] < '1' || text[0] > '8') return 0;
    return text[0] - '0';
}

std::uint32_t parseDevice(const std::string& text) {
    unsigned vendor = 0, product = 0;
    char tail = 0;
    // The %c catches a leftover character: "1234:abcg" has the right length, but the g is read as
    // a third item, so the count is 3 and the text is refused.
    if (text.size() != 9 || text[4] != ':' || std::sscanf(text.c_str(), "%4x:%4x%c", &vendor, &product, &tail) != 2)
        return 0;
    if (vendor == 0 || product == 0) return 0;
    // The vendor id takes the low 16 bits and the product id the high ones: "1234:abcd" becomes
    // 0xABCD1234.
    return vendor | (product << 16);
}

std::string configHome() {
    // Only an absolute path counts; otherwise .config under HOME is used, or under the current
    // folder when HOME is not set.
    if (const char* c = std::getenv("XDG_CONFIG_HOME"); c != nullptr && *c == '/') return c;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.config";
}

// The first device line decides, even a malformed one, which sets problem and ends the search.
// With no file or no such line the result is 0 and problem stays untouched, which lets a caller
// tell the two cases apart.
std::uint32_t configuredDevice(const std::string& home, std::string& problem) {
    const std::string path = home + "/zentrove/config";
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Without a '#', find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        // Blanks go everywhere, so "device = 1234:abcd # mine" is compared as "device=1234:abcd".
        line.erase(std::remove_if(line.begin(), line.end(), [](char ch) { return ch == ' ' || ch == '\t'; }), line.end());
        if (!line.starts_with("device=")) continue;
        if (const std::uint32_t id = parseDevice(line.substr(7))) return id;
        problem = path + ": 'device' wants VID:PID, four hex digits each";
        return 0;
    }
    return 0;
}

namespace {

// The commands and how many FILE operands each takes.
struct CommandForm {
    const char* name;
    std::size_t operands;
    // Whether the command accepts --json and --force; parseCommandLine refuses them elsewhere.
    bool json, force;
};
constexpr CommandForm kCommands[] = {
    {"list", 0, false, false},   {"info", 0, true, false},  {"export", 1, false, false}, {"import", 1, false, true},
    {"backups", 0, false, false}, {"restore", 1, false, true}, {"reset", 0, false, false},
};

// Works on a copy of what was parsed so far, so the options read before the mistake stay in the
// result.
CommandLine wrong(CommandLine c, std::string what) {
    c.action = CommandLine::Action::Error;
    c.error = std::move(what);
    return c;
}

}  // namespace

// Options may stand before or after the command, because whether they fit it is checked only once
// the whole line is read.
CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine c;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Help and version end the parsing at once: what follows them is not checked, but a
        // mistake before them has already been returned.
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
        } else if (a == "--json") {
            c.json = true;
        } else if (a == "--force") {
            c.force = true;
        } else if (a == "--device" || a.rfind("--device=", 0) == 0) {
            // The separate form takes the next argument whatever it is, and ++i keeps the loop
            // from reading it again. As the last argument, --device gets an empty value, which
            // parseDevice refuses.
            const std::string value = a == "--device" ? (i + 1 < args.size() ? args[++i] : "") : a.substr(9);
            c.device = parseDevice(value);
            if (c.device == 0) return wrong(c, "--device wants the set's USB ids as VID:PID (four hex digits each), not '" + value + "'");
        } else if (a == "--scale" || a.rfind("--scale=", 0) == 0) {
            // "--scale --demo" takes "--demo" as the value and is refused with that text in the
            // message.
            const std::string value = a == "--scale" ? (i + 1 < args.size() ? args[++i] : "") : a.substr(8);
            c.scale = parseScale(value);
            if (c.scale == 0) return wrong(c, "--scale wants a whole number from 1 to 8, not '" + value + "'");
        } else if (!a.empty() && a[0] == '-') {
            // Reached only after the known options, so a new option needs its branch above this
            // one. A file name that begins with a dash also ends here.
            return wrong(c, "unknown option '" + a + "'");
        } else if (c.command.empty()) {
            // The first bare word is the command and later ones are its operands; "export a.json"
            // gives one operand.
            c.command = a;
        } else {
            c.operands.push_back(a);
        }
    }
    // No command means the window is wanted; demo, device and scale go along in c, while the two
    // command options are refused.
    if (c.command.empty()) {
        if (c.json || c.force) return wrong(c, "--json and --force go with a command");
        return c;
    }
    const CommandForm* form = nullptr;
    for (const CommandForm& f : kCommands)
        if (c.command == f.name) form = &f;
    if (form == nullptr) return wrong(c, "unknown command '" + c.command + "'");
    // The table holds only 0 or 1 operands, and the message knows just these two cases; a command
    // with two files would need another wording.
    if (c.operands.size() != form->operands)
        return wrong(c, c.command + (form->operands == 1 ? " takes one FILE" : " takes no FILE"));
    if (c.json && !form->json) return wrong(c, "--json goes with info");
    if (c.force && !form->force) return wrong(c, "--force goes with import and restore");
    c.action = CommandLine::Action::Command;
    return c;
}

// This text is kept by hand beside kCommands and the option branches, so a new command or option
// has to be added in both places.
std::string usageText() {
    return "Usage: zentrove [--demo] [--scale N]         the window\n"
           "       zentrove COMMAND [options] [--demo]    a command\n"
           "       zentrove --help | --version\n"
           "Tunes the dead zones and the brake force of a USB pedal set (clutch, brake, gas).\n"
           "\n"
           "Commands:\n"
           "  list                    every game controller: node, USB ids, name, whether it is the\n"
           "                          supported set, whether it can be opened and why not\n"
           "  info [--json]           identity, firmware, serial, calibration in use, dead zones,\n"
           "                          brake force, live positions\n"
           "  export FILE             the settings (six dead zones, brake force) as a JSON file\n"
           "  import FILE [--force]   writes a settings file as the window's Apply does; a file of\n"
           "                          another set only with --force\n"
           "  backups                 the automatic backups of the attached set\n"
           "  restore FILE [--force]  writes a backup back\n"
           "  reset                   the factory calibration, as the window's button\n"
           "Every write is preceded by a backup under $XDG_STATE_HOME/zentrove/backups/.\n"
           "Exit status: 0 done, 1 failed, 2 wrong usage.\n"
           "\n"
           "  --demo     run against a simulated pedal set instead of real hardware; it is\n"
           "             plugged in shortly after start, and F5 unplugs or plugs it again\n"
           "  --device VID:PID  the USB ids of your set, when they are not the built-in ones\n"
           "             (also a line 'device = VID:PID' in $XDG_CONFIG_HOME/zentrove/config)\n"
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
