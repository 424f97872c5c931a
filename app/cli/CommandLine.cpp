#include "app/cli/CommandLine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <sstream>

#include "platform/BoundedFile.h"
#include "platform/Printable.h"
#include "platform/SystemHelp.h"

namespace zentrove {

int parseScale(const std::string& text) {
    if (text.size() != 1 || text[0] < '1' || text[0] > '8') return 0;
    return text[0] - '0';
}

std::uint32_t parseDevice(const std::string& text, std::string* why) {
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    bool wellFormed = text.size() == 9 && text[4] == ':';
    for (std::size_t i = 0; wellFormed && i < text.size(); ++i) wellFormed = i == 4 || hex(text[i]);
    if (!wellFormed) {
        if (why != nullptr) *why = "wants the set's USB ids as VID:PID, four hex digits each (" + std::string(usbIdsSource()) + "), not '" + printable(text) + "'";
        return 0;
    }
    const auto vendor = static_cast<std::uint32_t>(std::stoul(text.substr(0, 4), nullptr, 16));
    const auto product = static_cast<std::uint32_t>(std::stoul(text.substr(5), nullptr, 16));
    if (vendor == 0 || product == 0) {
        if (why != nullptr) *why = std::string("got '") + text + "': a " + (vendor == 0 ? "vendor" : "product") + " id of 0000 is no device's";
        return 0;
    }
    return vendor | (product << 16);
}

// UTF-16 after its byte-order mark, as UTF-8; what is not UTF-16 (a lone surrogate, an odd last
// byte) becomes '?'.
std::string utf8FromUtf16(std::string_view bytes) {
    const bool big = bytes[0] == '\xFE';
    std::vector<char32_t> units;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto hi = static_cast<unsigned char>(bytes[big ? i : i + 1]);
        const auto lo = static_cast<unsigned char>(bytes[big ? i + 1 : i]);
        units.push_back(static_cast<char32_t>(hi << 8 | lo));
    }
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
        else if (cp >= 0xD800 && cp <= 0xDFFF) cp = '?';
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | cp >> 6);
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | cp >> 12);
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | cp >> 18);
            out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    if (bytes.size() % 2 != 0) out += '?';
    return out;
}

std::uint32_t configuredDevice(const std::string& home, std::vector<std::string>& problems) {
    const std::string path = home + "/zentrove/config";
    std::string text, error;
    bool missing = false;
    if (!readBoundedFile(path, 16384, text, error, &missing)) {
        if (!missing) problems.push_back(error + "; not used");
        return 0;
    }
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);  // a byte-order mark some editors write
    // Notepad's "Unicode" is UTF-16 with its byte-order mark.
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) text = utf8FromUtf16(text);
    std::uint32_t device = 0;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string at = path + ":" + std::to_string(number) + ": ";
        line = line.substr(0, line.find('#'));
        line.erase(std::remove_if(line.begin(), line.end(), [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; }), line.end());
        if (line.empty()) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            problems.push_back(at + "not 'name = value'; ignored");
            continue;
        }
        const std::string key = line.substr(0, eq);
        std::string lower = key;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (key != "device") {
            problems.push_back(at + "unknown setting '" + printable(lower) + "'" + (lower == "device" ? " (names are lower case: 'device')" : "") + "; ignored");
            continue;
        }
        std::string why;
        if (const std::uint32_t id = parseDevice(line.substr(eq + 1), &why)) device = id;
        else problems.push_back(at + "'device' " + why + "; not used");
    }
    return device;
}

namespace {

// The commands and how many operands each takes (FILE; backups an optional SERIAL).
struct CommandForm {
    const char* name;
    std::size_t fewest, most;
    bool json, force;
};
constexpr CommandForm kCommands[] = {
    {"list", 0, 0, true, false},     {"info", 0, 0, true, false},     {"export", 1, 1, false, false},
    {"import", 1, 1, false, true},   {"backups", 0, 1, true, false},  {"restore", 1, 1, false, true},
    {"reset", 0, 0, false, false},   {"doctor", 0, 0, true, false},   {"profiles", 0, 0, true, false},
    {"profile", 2, 3, false, true},
};

constexpr const char* kRestoreGoes = "--restore goes with profile apply NAME -- COMMAND";

CommandLine wrong(CommandLine c, std::string what) {
    c.action = CommandLine::Action::Error;
    c.error = std::move(what);
    return c;
}

}  // namespace

namespace {

CommandLine parseArguments(const std::vector<std::string>& args) {
    CommandLine c;
    bool operandsOnly = false;  // after "--": a name or a file may begin with '-'
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--" && !operandsOnly) {
            operandsOnly = true;
        } else if (operandsOnly && c.command.empty()) {
            c.command = a;
        } else if (operandsOnly) {
            c.operands.push_back(a);
        }
        if (operandsOnly) continue;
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
        } else if (a == "--no-backup") {
            c.noBackup = true;
        } else if (a == "--restore") {
            c.restore = true;
        } else if (a == "--fix-session") {
            c.fixSession = true;
        } else if (a == "--print-hwdb") {
            c.printHwdb = true;
        } else if (a == "--device" || a.rfind("--device=", 0) == 0) {
            const std::string value = a == "--device" ? (i + 1 < args.size() ? args[++i] : "") : a.substr(9);
            std::string why;
            c.device = parseDevice(value, &why);
            if (c.device == 0) return wrong(c, "--device " + why);
        } else if (a == "--scale" || a.rfind("--scale=", 0) == 0) {
            const std::string value = a == "--scale" ? (i + 1 < args.size() ? args[++i] : "") : a.substr(8);
            c.scale = parseScale(value);
            if (c.scale == 0) return wrong(c, "--scale wants a whole number from 1 to 8, not '" + value + "'");
        } else if (!a.empty() && a[0] == '-') {
            return wrong(c, "unknown option '" + a + "'" + (c.command.empty() ? "" : " (a NAME or FILE that begins with '-' goes after --)"));
        } else if (c.command.empty()) {
            c.command = a;
        } else {
            c.operands.push_back(a);
        }
    }
    if (c.command.empty()) {
        if (c.json || c.force || c.noBackup || c.fixSession || c.printHwdb)
            return wrong(c, "--json, --force, --no-backup, --fix-session and --print-hwdb go with a command");
        if (c.restore) return wrong(c, kRestoreGoes);
        return c;
    }
    const CommandForm* form = nullptr;
    for (const CommandForm& f : kCommands)
        if (c.command == f.name) form = &f;
    if (form == nullptr) return wrong(c, "unknown command '" + c.command + "'");
    if (c.command == "profile") {
        const std::string verb = c.operands.empty() ? "" : c.operands[0];
        const std::size_t names = verb == "rename" ? 2 : 1;
        if (verb != "save" && verb != "apply" && verb != "delete" && verb != "rename")
            return wrong(c, "profile takes save, apply, delete or rename");
        // profile apply NAME -- COMMAND: the command is what follows NAME; a "--" there parts it
        // from a NAME that needed one itself (profile apply -- -wet -- COMMAND).
        if (verb == "apply" && c.operands.size() > 2) {
            c.program.assign(c.operands.begin() + 2, c.operands.end());
            c.operands.resize(2);
            if (c.program[0] == "--") c.program.erase(c.program.begin());
            if (c.program.empty()) return wrong(c, "profile apply NAME -- wants a COMMAND after the --");
        }
        if (c.restore && c.program.empty()) return wrong(c, kRestoreGoes);
        if (c.operands.size() != names + 1)
            return wrong(c, "profile " + verb + (names == 2 ? " takes a NAME and a NEW name" : " takes one NAME"));
        if (c.force && verb != "save" && verb != "apply") return wrong(c, "--force goes with profile save and apply");
    } else if (c.operands.size() < form->fewest || c.operands.size() > form->most)
        return wrong(c, c.command + (form->most == 0 ? " takes no FILE" : form->fewest == 0 ? " takes at most one SERIAL" : " takes one FILE"));
    if (c.restore && c.command != "profile") return wrong(c, kRestoreGoes);
    if (c.json && !form->json) return wrong(c, "--json goes with list, info, backups, profiles and doctor");
    if ((c.fixSession || c.printHwdb) && c.command != "doctor") return wrong(c, "--fix-session and --print-hwdb go with doctor");
    if (c.fixSession + c.printHwdb + c.json > 1) return wrong(c, "doctor takes one of --json, --fix-session and --print-hwdb");
    if (c.command == "doctor" && c.demo) return wrong(c, "doctor looks at the system's devices; the demo set is not one of them");
    if (c.force && !form->force) return wrong(c, "--force goes with import, restore and profile");
    const bool writes = c.command == "import" || c.command == "restore" || c.command == "reset" ||
                        (c.command == "profile" && c.operands[0] == "apply");
    if (c.noBackup && !writes) return wrong(c, "--no-backup goes with import, restore, reset and profile apply");
    c.action = CommandLine::Action::Command;
    return c;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine c = parseArguments(args);
    // A usage error is told as JSON too where --json was asked for, wherever it stood.
    if (c.action == CommandLine::Action::Error) {
        const auto operands = std::find(args.begin(), args.end(), "--");
        c.json = std::find(args.begin(), operands, "--json") != operands;
    }
    return c;
}

std::string usageText() {
    return "Usage: zentrove [--demo] [--scale N]         the window\n"
           "       zentrove COMMAND [options] [--demo]    a command\n"
           "       zentrove --help | --version\n"
           "Tunes the dead zones and the brake force of a USB pedal set (clutch, brake, gas).\n"
           "\n"
           "Commands:\n"
           "  list [--json]           every game controller: node, USB ids, name, whether it is the\n"
           "                          supported set, whether it can be opened and why not\n"
           "  info [--json]           identity, firmware, serial, calibration in use, dead zones,\n"
           "                          brake force, live positions\n"
           "  export FILE             the settings (five dead zones, brake force) as a JSON file\n"
           "  import FILE [--force]   writes a settings file as the window's Apply does; a file of\n"
           "                          another set only with --force\n"
           "  backups [SERIAL]        the automatic backups of a set: the one named, the only one\n"
           "                          that has backups, or the attached one\n"
           "  restore FILE [--force]  writes a backup back\n"
           "  reset                   the factory calibration, as the window's button\n"
           "                          (a command that writes first saves a backup of what the set\n"
           "                          runs on, and writes nothing when it cannot, unless --no-backup)\n"
           "  profiles [--json]       named settings kept in $XDG_CONFIG_HOME/zentrove/profiles/\n"
           "  profile save NAME       keeps the set's settings as a profile (--force: over one of\n"
           "                          that name)\n"
           "  profile apply NAME      writes a profile as import does (--force: one of another set)\n"
           "  profile apply NAME [--restore] -- COMMAND [ARGS...]\n"
           "                          applies it (nothing written when the set holds it), runs\n"
           "                          COMMAND and exits with its status; --restore writes back\n"
           "                          what the set held once COMMAND ends\n"
           "  profile rename NAME NEW, profile delete NAME\n"
           "  doctor [--json]         whether games will see the set: on Linux its input nodes, the\n"
           "                          kernel's axes, fuzz and flat, udev's verdict, access, joydev's\n"
           "                          dead band, the hwdb fix; on Windows what DirectInput lists, its\n"
           "                          axes, dead zone and saturation, and whether another program\n"
           "                          holds the set; exit 1 when something needs fixing\n"
           "  doctor --fix-session    fuzz and flat 0 on the pedal axes and joydev's dead band off,\n"
           "                          until the set is unplugged (Linux)\n"
           "  doctor --print-hwdb     the udev hwdb entry that fixes the set for good\n"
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
           "  --json     with list, info, backups, profiles and doctor: JSON on standard output,\n"
           "             a failure too: {\"error\": \"...\", \"status\": N} (the line on stderr stays)\n"
           "  --         what follows is a NAME or FILE even when it begins with '-'\n"
           "  --help     show this text and exit\n"
           "  --version  show the version and exit\n"
           "\n"
           "Without options the program looks for the real pedal set among the attached\n"
           "game controllers (" + std::string(controllersKind()) + ").\n";
}

}  // namespace zentrove
