#include "app/cli/CommandLine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <sstream>

#include "platform/BoundedFile.h"
#include "platform/Messages.h"
#include "platform/Printable.h"
#include "platform/SystemHelp.h"

namespace zentrove {

int parseScale(const std::string& text) {
    if (text.size() != 1 || text[0] < '1' || text[0] > '8') return 0;
    return text[0] - '0';
}

std::uint32_t parseDevice(const std::string& text, std::string* why, const std::string& name) {
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    bool wellFormed = text.size() == 9 && text[4] == ':';
    for (std::size_t i = 0; wellFormed && i < text.size(); ++i) wellFormed = i == 4 || hex(text[i]);
    if (!wellFormed) {
        // TRANSLATORS: %1 is --device or 'device' (the line of the config file), %2 where the
        // ids are seen ("as lsusb shows them"), %3 what was given.
        if (why != nullptr) *why = tr("%1 wants the set's USB ids as VID:PID, four hex digits each (%2), not '%3'", name, usbIdsSource(), printable(text));
        return 0;
    }
    const auto vendor = static_cast<std::uint32_t>(std::stoul(text.substr(0, 4), nullptr, 16));
    const auto product = static_cast<std::uint32_t>(std::stoul(text.substr(5), nullptr, 16));
    if (vendor == 0 || product == 0) {
        if (why != nullptr)
            // TRANSLATORS: %1 is --device or 'device' (the line of the config file), %2 what was given.
            *why = vendor == 0 ? tr("%1 got '%2': a vendor id of 0000 is no device's", name, text)
                               // TRANSLATORS: %1 is --device or 'device' (the line of the config file), %2 what was given.
                               : tr("%1 got '%2': a product id of 0000 is no device's", name, text);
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
        // TRANSLATORS: %1 says why the config file cannot be read.
        if (!missing) problems.push_back(tr("%1; not used", error));
        return 0;
    }
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);  // a byte-order mark some editors write
    // Notepad's "Unicode" is UTF-16 with its byte-order mark.
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) text = utf8FromUtf16(text);
    std::uint32_t device = 0;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        line = line.substr(0, line.find('#'));
        line.erase(std::remove_if(line.begin(), line.end(), [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; }), line.end());
        if (line.empty()) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            // TRANSLATORS: %1:%2 is the config file and the number of its line.
            problems.push_back(tr("%1:%2: not 'name = value'; ignored", path, number));
            continue;
        }
        const std::string key = line.substr(0, eq);
        std::string lower = key;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (key != "device") {
            // TRANSLATORS: %1:%2 is the config file and the number of its line, %3 the name in it.
            problems.push_back(lower == "device" ? tr("%1:%2: unknown setting '%3' (names are lower case: 'device'); ignored", path, number, printable(lower))
                                                 // TRANSLATORS: %1:%2 is the config file and the number of its line, %3 the name in it.
                                                 : tr("%1:%2: unknown setting '%3'; ignored", path, number, printable(lower)));
            continue;
        }
        std::string why;
        if (const std::uint32_t id = parseDevice(line.substr(eq + 1), &why, "'device'")) device = id;
        // TRANSLATORS: %1:%2 is the config file and the number of its line, %3 what is wrong with it.
        else problems.push_back(tr("%1:%2: %3; not used", path, number, why));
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

std::string restoreGoes() { return tr("--restore goes with profile apply NAME -- COMMAND"); }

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
            if (c.device == 0) return wrong(c, why);
        } else if (a == "--scale" || a.rfind("--scale=", 0) == 0) {
            const std::string value = a == "--scale" ? (i + 1 < args.size() ? args[++i] : "") : a.substr(8);
            c.scale = parseScale(value);
            if (c.scale == 0) return wrong(c, tr("--scale wants a whole number from 1 to 8, not '%1'", value));
        } else if (!a.empty() && a[0] == '-') {
            return wrong(c, c.command.empty() ? tr("unknown option '%1'", a)
                                              : tr("unknown option '%1' (a NAME or FILE that begins with '-' goes after --)", a));
        } else if (c.command.empty()) {
            c.command = a;
        } else {
            c.operands.push_back(a);
        }
    }
    if (c.command.empty()) {
        if (c.json || c.force || c.noBackup || c.fixSession || c.printHwdb)
            return wrong(c, tr("--json, --force, --no-backup, --fix-session and --print-hwdb go with a command"));
        if (c.restore) return wrong(c, restoreGoes());
        return c;
    }
    const CommandForm* form = nullptr;
    for (const CommandForm& f : kCommands)
        if (c.command == f.name) form = &f;
    if (form == nullptr) return wrong(c, tr("unknown command '%1'", c.command));
    if (c.command == "profile") {
        const std::string verb = c.operands.empty() ? "" : c.operands[0];
        const std::size_t names = verb == "rename" ? 2 : 1;
        if (verb != "save" && verb != "apply" && verb != "delete" && verb != "rename")
            return wrong(c, tr("profile takes save, apply, delete or rename"));
        // profile apply NAME -- COMMAND: the command is what follows NAME; a "--" there parts it
        // from a NAME that needed one itself (profile apply -- -wet -- COMMAND).
        if (verb == "apply" && c.operands.size() > 2) {
            c.program.assign(c.operands.begin() + 2, c.operands.end());
            c.operands.resize(2);
            if (c.program[0] == "--") c.program.erase(c.program.begin());
            if (c.program.empty()) return wrong(c, tr("profile apply NAME -- wants a COMMAND after the --"));
        }
        if (c.restore && c.program.empty()) return wrong(c, restoreGoes());
        if (c.operands.size() != names + 1)
            // TRANSLATORS: %1 is the profile command's verb: save, apply, delete or rename.
            return wrong(c, names == 2 ? tr("profile %1 takes a NAME and a NEW name", verb)
                                       // TRANSLATORS: %1 is the profile command's verb: save, apply, delete or rename.
                                       : tr("profile %1 takes one NAME", verb));
        if (c.force && verb != "save" && verb != "apply") return wrong(c, tr("--force goes with profile save and apply"));
    } else if (c.operands.size() < form->fewest || c.operands.size() > form->most)
        // TRANSLATORS: %1 is a command's name: list, info, export, backups, ...
        return wrong(c, form->most == 0 ? tr("%1 takes no FILE", c.command)
                        // TRANSLATORS: %1 is a command's name: list, info, export, backups, ...
                        : form->fewest == 0 ? tr("%1 takes at most one SERIAL", c.command)
                        // TRANSLATORS: %1 is a command's name: list, info, export, backups, ...
                        : tr("%1 takes one FILE", c.command));
    if (c.restore && c.command != "profile") return wrong(c, restoreGoes());
    if (c.json && !form->json) return wrong(c, tr("--json goes with list, info, backups, profiles and doctor"));
    if ((c.fixSession || c.printHwdb) && c.command != "doctor") return wrong(c, tr("--fix-session and --print-hwdb go with doctor"));
    if (c.fixSession + c.printHwdb + c.json > 1) return wrong(c, tr("doctor takes one of --json, --fix-session and --print-hwdb"));
    if (c.command == "doctor" && c.demo) return wrong(c, tr("doctor looks at the system's devices; the demo set is not one of them"));
    if (c.force && !form->force) return wrong(c, tr("--force goes with import, restore and profile"));
    const bool writes = c.command == "import" || c.command == "restore" || c.command == "reset" ||
                        (c.command == "profile" && c.operands[0] == "apply");
    if (c.noBackup && !writes) return wrong(c, tr("--no-backup goes with import, restore, reset and profile apply"));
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
    // One message a paragraph, an option or a command, each ended by its line feed here. Their
    // columns are the translators' to keep.
    std::string text;
    const auto line = [&text](const std::string& piece) { text += piece + "\n"; };
    // TRANSLATORS: zentrove --help. Translate the words at the right ("the window", "a command")
    // and keep their column; COMMAND, options and N may be translated, the option names not.
    line(tr("Usage: zentrove [--demo] [--scale N]         the window\n"
            "       zentrove COMMAND [options] [--demo]    a command\n"
            "       zentrove --help | --version"));
    line(tr("Tunes the dead zones and the brake force of a USB pedal set (clutch, brake, gas)."));
    line("");
    line(tr("Commands:"));
    // TRANSLATORS: zentrove --help, its commands: a command with its operands, which stay as they
    // are, and what it does from the 27th column on, in lines about as long as these. FILE,
    // SERIAL, NAME, NEW, COMMAND and ARGS may be translated where they are in every text.
    line(tr("  list [--json]           every game controller: node, USB ids, name, whether it is the\n"
            "                          supported set, whether it can be opened and why not"));
    line(tr("  info [--json]           identity, firmware, serial, calibration in use, dead zones,\n"
            "                          brake force, live positions"));
    line(tr("  export FILE             the settings (five dead zones, brake force) as a JSON file"));
    line(tr("  import FILE [--force]   writes a settings file as the window's Apply does; a file of\n"
            "                          another set only with --force"));
    line(tr("  backups [SERIAL]        the automatic backups of a set: the one named, the only one\n"
            "                          that has backups, or the attached one"));
    line(tr("  restore FILE [--force]  writes a backup back"));
    line(tr("  reset                   the factory calibration, as the window's button\n"
            "                          (a command that writes first saves a backup of what the set\n"
            "                          runs on, and writes nothing when it cannot, unless --no-backup)"));
    line(tr("  profiles [--json]       named settings kept in $XDG_CONFIG_HOME/zentrove/profiles/"));
    line(tr("  profile save NAME       keeps the set's settings as a profile (--force: over one of\n"
            "                          that name)"));
    line(tr("  profile apply NAME      writes a profile as import does (--force: one of another set)"));
    line(tr("  profile apply NAME [--restore] -- COMMAND [ARGS...]\n"
            "                          applies it (nothing written when the set holds it), runs\n"
            "                          COMMAND and exits with its status; --restore writes back\n"
            "                          what the set held once COMMAND ends"));
    line(tr("  profile rename NAME NEW, profile delete NAME"));
    line(tr("  doctor [--json]         whether games will see the set: on Linux its input nodes, the\n"
            "                          kernel's axes, fuzz and flat, udev's verdict, access, joydev's\n"
            "                          dead band, the hwdb fix; on Windows what DirectInput lists, its\n"
            "                          axes, dead zone and saturation, and whether another program\n"
            "                          holds the set; exit 1 when something needs fixing"));
    line(tr("  doctor --fix-session    fuzz and flat 0 on the pedal axes and joydev's dead band off,\n"
            "                          until the set is unplugged (Linux)"));
    line(tr("  doctor --print-hwdb     the udev hwdb entry that fixes the set for good"));
    line(tr("Every write is preceded by a backup under $XDG_STATE_HOME/zentrove/backups/."));
    line(tr("Exit status: 0 done, 1 failed, 2 wrong usage."));
    line("");
    // TRANSLATORS: zentrove --help, its options: an option and what it does from the 14th column
    // on (or after the option where it is longer), in lines about as long as these.
    line(tr("  --demo     run against a simulated pedal set instead of real hardware; it is\n"
            "             plugged in shortly after start, and F5 unplugs or plugs it again"));
    line(tr("  --device VID:PID  the USB ids of your set, when they are not the built-in ones\n"
            "             (also a line 'device = VID:PID' in $XDG_CONFIG_HOME/zentrove/config)"));
    line(tr("  --scale N  show the window N times larger (1 to 8), every pixel an N x N block;\n"
            "             by default chosen from the desktop's scale or the display's density\n"
            "             (environment: ZENTROVE_SCALE)"));
    line(tr("  --json     with list, info, backups, profiles and doctor: JSON on standard output,\n"
            "             a failure too: {\"error\": \"...\", \"status\": N} (the line on stderr stays)"));
    line(tr("  --         what follows is a NAME or FILE even when it begins with '-'"));
    line(tr("  --help     show this text and exit"));
    line(tr("  --version  show the version and exit"));
    line("");
    // TRANSLATORS: %1 is the kind of device looked among ("hidraw devices", "HID devices").
    line(tr("Without options the program looks for the real pedal set among the attached\n"
            "game controllers (%1).", controllersKind()));
    return text;
}

}  // namespace zentrove
