#include <gtest/gtest.h>

#include "app/cli/CommandLine.h"
#include "app/cli/ConfigFile.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace zentrove {

TEST(CommandLine, Options) {
    using A = CommandLine::Action;
    struct Case {
        std::vector<std::string> args;
        A action;
        bool demo;
    };
    const Case cases[] = {
        {{}, A::Run, false},          {{"--demo"}, A::Run, true},        {{"--help"}, A::Help, false},
        {{"--version"}, A::Version, false}, {{"--demo", "-x"}, A::Error, true}, {{"demo"}, A::Error, false},
    };
    for (const Case& c : cases) {
        const CommandLine cl = parseCommandLine(c.args);
        EXPECT_EQ(cl.action, c.action) << testing::PrintToString(c.args);
        EXPECT_EQ(cl.demo, c.demo) << testing::PrintToString(c.args);
    }
    struct ScaleCase {
        std::vector<std::string> args;
        A action;
        int scale;
    };
    struct CommandCase {
        std::vector<std::string> args;
        A action;
        std::string command;
    };
    for (const CommandCase& c : {CommandCase{{"list"}, A::Command, "list"}, CommandCase{{"--demo", "info", "--json"}, A::Command, "info"},
                                 CommandCase{{"import", "f.json", "--force"}, A::Command, "import"},
                                 CommandCase{{"export"}, A::Error, "export"}, CommandCase{{"reset", "x"}, A::Error, "reset"},
                                 CommandCase{{"list", "--json"}, A::Command, "list"}, CommandCase{{"--force"}, A::Error, ""},
                                 CommandCase{{"backups", "--json"}, A::Command, "backups"},
                                 CommandCase{{"profiles", "--json"}, A::Command, "profiles"},
                                 CommandCase{{"export", "f", "--json"}, A::Error, "export"},
                                 CommandCase{{"export", "a", "--force"}, A::Error, "export"},
                                 CommandCase{{"doctor", "--json"}, A::Command, "doctor"},
                                 CommandCase{{"doctor", "--fix-session", "--device", "1234:abcd"}, A::Command, "doctor"},
                                 CommandCase{{"doctor", "--print-hwdb"}, A::Command, "doctor"},
                                 CommandCase{{"doctor", "--json", "--fix-session"}, A::Error, "doctor"},
                                 CommandCase{{"--demo", "doctor"}, A::Error, "doctor"},
                                 CommandCase{{"info", "--fix-session"}, A::Error, "info"},
                                 CommandCase{{"--print-hwdb"}, A::Error, ""},
                                 CommandCase{{"profiles"}, A::Command, "profiles"},
                                 CommandCase{{"profile", "save", "Rain", "--force"}, A::Command, "profile"},
                                 CommandCase{{"profile", "rename", "Rain", "Dry"}, A::Command, "profile"},
                                 CommandCase{{"profile", "apply"}, A::Error, "profile"},
                                 CommandCase{{"profile", "delete", "a", "b"}, A::Error, "profile"},
                                 CommandCase{{"profile", "rename", "Rain"}, A::Error, "profile"},
                                 CommandCase{{"profile", "copy", "a"}, A::Error, "profile"},
                                 CommandCase{{"profile", "delete", "a", "--force"}, A::Error, "profile"},
                                 CommandCase{{"reset", "--no-backup"}, A::Command, "reset"},
                                 CommandCase{{"profile", "apply", "Rain", "--no-backup"}, A::Command, "profile"},
                                 CommandCase{{"profile", "save", "Rain", "--no-backup"}, A::Error, "profile"},
                                 CommandCase{{"export", "a", "--no-backup"}, A::Error, "export"},
                                 CommandCase{{"--no-backup"}, A::Error, ""}}) {
        const CommandLine cl = parseCommandLine(c.args);
        EXPECT_EQ(cl.action, c.action) << testing::PrintToString(c.args) << " " << cl.error;
        EXPECT_EQ(cl.command, c.command) << testing::PrintToString(c.args);
    }
    // After "--" every word is an operand: a profile's name may begin with '-'. Before it, --help
    // is still help.
    struct OperandCase {
        std::vector<std::string> args;
        A action;
        std::vector<std::string> operands;
        bool force;
    };
    for (const OperandCase& c :
         {OperandCase{{"profile", "save", "--", "-rain"}, A::Command, {"save", "-rain"}, false},
          OperandCase{{"profile", "save", "--force", "--", "--force"}, A::Command, {"save", "--force"}, true},
          OperandCase{{"profile", "rename", "--", "-a", "--"}, A::Command, {"rename", "-a", "--"}, false},
          OperandCase{{"--", "profile", "delete", "--help"}, A::Command, {"delete", "--help"}, false},
          OperandCase{{"export", "--", "-out.json"}, A::Command, {"-out.json"}, false},
          OperandCase{{"profile", "save", "--help"}, A::Help, {"save"}, false},
          OperandCase{{"profile", "save", "-rain"}, A::Error, {"save"}, false}}) {
        const CommandLine cl = parseCommandLine(c.args);
        EXPECT_EQ(cl.action, c.action) << testing::PrintToString(c.args) << " " << cl.error;
        EXPECT_EQ(cl.operands, c.operands) << testing::PrintToString(c.args);
        EXPECT_EQ(cl.force, c.force) << testing::PrintToString(c.args);
    }
    // profile apply NAME -- COMMAND: the command is what follows NAME, options and all; a second
    // "--" parts it from a NAME that begins with '-'. --restore only with a command.
    struct LaunchCase {
        std::vector<std::string> args;
        A action;
        std::vector<std::string> operands, program;
        bool restore;
    };
    for (const LaunchCase& c :
         {LaunchCase{{"profile", "apply", "GT3", "--", "game", "-w", "--", "x"}, A::Command, {"apply", "GT3"}, {"game", "-w", "--", "x"}, false},
          LaunchCase{{"profile", "apply", "--restore", "GT3", "--", "--help"}, A::Command, {"apply", "GT3"}, {"--help"}, true},
          LaunchCase{{"profile", "apply", "--", "-wet"}, A::Command, {"apply", "-wet"}, {}, false},
          LaunchCase{{"profile", "apply", "--", "-wet", "--", "game"}, A::Command, {"apply", "-wet"}, {"game"}, false},
          LaunchCase{{"profile", "apply", "--", "-wet", "--"}, A::Error, {"apply", "-wet"}, {}, false},
          LaunchCase{{"profile", "apply", "GT3", "--restore"}, A::Error, {"apply", "GT3"}, {}, true},
          LaunchCase{{"profile", "save", "GT3", "--restore", "--", "game"}, A::Error, {"save", "GT3", "game"}, {}, true},
          LaunchCase{{"restore", "f", "--restore"}, A::Error, {"f"}, {}, true},
          LaunchCase{{"--restore"}, A::Error, {}, {}, true}}) {
        const CommandLine cl = parseCommandLine(c.args);
        EXPECT_EQ(cl.action, c.action) << testing::PrintToString(c.args) << " " << cl.error;
        EXPECT_EQ(cl.operands, c.operands) << testing::PrintToString(c.args);
        EXPECT_EQ(cl.program, c.program) << testing::PrintToString(c.args);
        EXPECT_EQ(cl.restore, c.restore) << testing::PrintToString(c.args);
    }
    // A usage error says whether --json was asked for (a NAME "--json" after "--" is no option).
    EXPECT_TRUE(parseCommandLine({"--bogus", "list", "--json"}).json);
    EXPECT_TRUE(parseCommandLine({"export", "--json", "f"}).json);
    EXPECT_FALSE(parseCommandLine({"profile", "save", "--", "--json", "x"}).json);
    EXPECT_EQ(parseCommandLine({"--device", "1234:abcd"}).device, 0xABCD1234u);
    EXPECT_EQ(parseCommandLine({"info", "--device=046D:C283"}).device, 0xC283046Du);
    struct BadDevice {
        const char* text;
        const char* says;
    };
    for (const BadDevice& c : {BadDevice{"1234", "four hex digits"}, {"1234:56789", "four hex digits"},
                               {"12:34", "four hex digits"}, {"xyzw:1234", "four hex digits"},
                               {"1234:abcd0", "four hex digits"}, {"-001:0001", "four hex digits"},
                               {"0x12:0001", "four hex digits"}, {"1234:+001", "four hex digits"},
                               {"0000:0001", "a vendor id of 0000"}, {"1209:0000", "a product id of 0000"}}) {
        const CommandLine cl = parseCommandLine({"--device", c.text});
        EXPECT_EQ(cl.action, A::Error) << c.text;
        EXPECT_NE(cl.error.find(c.says), std::string::npos) << cl.error;
    }
    for (const ScaleCase& c : {ScaleCase{{"--scale", "2"}, A::Run, 2}, ScaleCase{{"--scale=3", "--demo"}, A::Run, 3},
                               ScaleCase{{"--scale", "1"}, A::Run, 1}, ScaleCase{{"--scale"}, A::Error, 0},
                               ScaleCase{{"--scale", "0"}, A::Error, 0}, ScaleCase{{"--scale=12"}, A::Error, 0}}) {
        const CommandLine cl = parseCommandLine(c.args);
        EXPECT_EQ(cl.action, c.action) << testing::PrintToString(c.args);
        EXPECT_EQ(cl.scale, c.scale) << testing::PrintToString(c.args);
    }
    EXPECT_NE(usageText().find("F5"), std::string::npos);
}

TEST(CommandLine, TheSetsIdsFromTheConfigFile) {
    const auto home = std::filesystem::temp_directory_path() / ("zentrove-config-" + std::to_string(getpid()));
    const auto file = home / "zentrove" / "config";
    std::filesystem::create_directories(home / "zentrove");
    std::vector<std::string> problems;
    EXPECT_EQ(configuredDevice(home.string(), problems), 0u);  // no file, nothing to say
    EXPECT_TRUE(problems.empty());
    std::ofstream(file) << "# my pedals\n  device = 1234:5678   # the second set\n";
    EXPECT_EQ(configuredDevice(home.string(), problems), 0x56781234u);
    EXPECT_TRUE(problems.empty());
    std::ofstream(file) << "\xEF\xBB\xBF" "device = 1234:5678\r\n";  // a byte-order mark, CR LF
    EXPECT_EQ(configuredDevice(home.string(), problems), 0x56781234u);
    EXPECT_TRUE(problems.empty()) << problems[0];
    // Notepad's "Unicode": UTF-16 with its byte-order mark, either byte order.
    for (const bool big : {false, true}) {
        std::string utf16 = big ? "\xFE\xFF" : "\xFF\xFE";
        for (char ch : std::string("device = 1234:5678\r\n")) utf16 += big ? std::string{'\0', ch} : std::string{ch, '\0'};
        std::ofstream(file, std::ios::binary) << utf16;
        EXPECT_EQ(configuredDevice(home.string(), problems), 0x56781234u) << big;
        EXPECT_TRUE(problems.empty()) << problems[0];
    }
    struct Case {
        std::string text, says;
    };
    for (const Case& c : {Case{"device = pedals\n", "'device' wants the set's USB ids as VID:PID"},
                          Case{"Device = 1234:5678\n", "unknown setting 'device' (names are lower case"},
                          Case{"devise = 1234:5678\n", "unknown setting 'devise'"},
                          Case{"1234:5678\n", ":1: not 'name = value'"}}) {
        problems.clear();
        std::ofstream(file) << c.text;
        EXPECT_EQ(configuredDevice(home.string(), problems), 0u) << c.text;
        ASSERT_EQ(problems.size(), 1u) << c.text;
        EXPECT_NE(problems[0].find(c.says), std::string::npos) << problems[0];
    }
    // A folder, or a device that never ends, where the file should be: told, and not read.
#ifdef _WIN32
    for (const char* target : {"folder"}) {
#else
    for (const char* target : {"folder", "/dev/zero"}) {
#endif
        problems.clear();
        std::filesystem::remove_all(file);
        if (std::string(target) == "folder") std::filesystem::create_directory(file);
        else std::filesystem::create_symlink(target, file);
        EXPECT_EQ(configuredDevice(home.string(), problems), 0u);
        ASSERT_EQ(problems.size(), 1u) << target;
        EXPECT_NE(problems[0].find(std::string(target) == "folder" ? "a folder" : "a device"), std::string::npos)
            << problems[0];
    }
    std::filesystem::remove_all(home);
}

// The window's choice of a set goes into the config file as its one device line, every other line
// as it was, and reads back as the choice.
TEST(CommandLine, TheSetsIdsKeptInTheConfigFile) {
    const auto home = std::filesystem::temp_directory_path() / ("zentrove-config-kept-" + std::to_string(getpid()));
    const auto file = home / "zentrove" / "config";
    std::string utf16 = "\xFF\xFE";
    for (char ch : std::string("# notes\r\ndevice = 1111:2222\r\n")) utf16 += std::string{ch, '\0'};
    struct Case {
        const char* what;
        std::optional<std::string> before;  // none: no file
        std::string after;
    };
    const Case cases[] = {
        {"no file", std::nullopt, "device = 5678:1234\n"},
        {"other lines", "# mine\nDevice = 1:2\n\nscale=2", "# mine\nDevice = 1:2\n\nscale=2\ndevice = 5678:1234\n"},
        {"replaced where it was", "a = 1\n  device=1111:2222 # old\nb = 2\n", "a = 1\ndevice = 5678:1234\nb = 2\n"},
        {"one of several", "device = 1111:2222\nx\ndevice = 3333:4444\n", "device = 5678:1234\nx\n"},
        {"CR LF and a mark", "\xEF\xBB\xBF" "# m\r\nb = 2\r\n", "\xEF\xBB\xBF" "# m\r\nb = 2\r\ndevice = 5678:1234\r\n"},
        {"a device comment kept", "# device = 1111:2222\n", "# device = 1111:2222\ndevice = 5678:1234\n"},
        {"Notepad's Unicode", utf16, "# notes\r\ndevice = 5678:1234\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(home);
        if (c.before) {
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << *c.before;
        }
        std::string error;
        ASSERT_TRUE(saveConfiguredDevice(home.string(), 0x12345678u, error)) << error;
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.after);
        std::vector<std::string> problems;
        EXPECT_EQ(configuredDevice(home.string(), problems), 0x12345678u);
    }
    std::filesystem::remove_all(home);
}

}  // namespace zentrove
