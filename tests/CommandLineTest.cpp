/*
 * Checks how arguments and the config file turn into settings. The first test runs tables of
 * argument lists through parseCommandLine and compares the action with the option or command
 * parsed alongside it, for accepted and refused input alike. The second writes a config file into
 * a temporary folder and reads the device ID back through configuredDevice, which reports trouble
 * in a string passed by the caller.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zentrove {

TEST(CommandLine, Options) {
    using A = CommandLine::Action;
    struct Case {
        std::vector<std::string> args;
        A action;
        bool demo;
    };
    // What was parsed before an error is kept: "--demo" followed by an unknown option still has
    // demo set. The word without its dashes is an error, not the option.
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
    // A known command is reported even when its arguments are refused, as with "export" without a
    // file; "--force" alone leaves the name empty.
    for (const CommandCase& c : {CommandCase{{"list"}, A::Command, "list"}, CommandCase{{"--demo", "info", "--json"}, A::Command, "info"},
                                 CommandCase{{"import", "f.json", "--force"}, A::Command, "import"},
                                 CommandCase{{"export"}, A::Error, "export"}, CommandCase{{"reset", "x"}, A::Error, "reset"},
                                 CommandCase{{"list", "--json"}, A::Error, "list"}, CommandCase{{"--force"}, A::Error, ""},
                                 CommandCase{{"export", "a", "--force"}, A::Error, "export"}}) {
        const CommandLine cl = parseCommandLine(c.args);
        EXPECT_EQ(cl.action, c.action) << testing::PrintToString(c.args) << " " << cl.error;
        EXPECT_EQ(cl.command, c.command) << testing::PrintToString(c.args);
    }
    // The vendor ID goes into the low 16 bits and the product ID into the high ones, so 1234:abcd
    // becomes 0xABCD1234.
    EXPECT_EQ(parseCommandLine({"--device", "1234:abcd"}).device, 0xABCD1234u);
    EXPECT_EQ(parseCommandLine({"info", "--device=046D:C283"}).device, 0xC283046Du);
    // Both halves need exactly four hex digits, and a vendor ID of zero is refused.
    for (const char* bad : {"1234", "1234:56789", "12:34", "0000:0001", "xyzw:1234", "1234:abcd0"})
        EXPECT_EQ(parseCommandLine({"--device", bad}).action, A::Error) << bad;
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
    // The process ID keeps test runs at the same time out of each other's folder.
    const auto home = std::filesystem::temp_directory_path() / ("zentrove-config-" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "zentrove");
    std::string problem;
    EXPECT_EQ(configuredDevice(home.string(), problem), 0u);  // no file
    // The unnamed stream is destroyed at the end of the statement, which closes the file before it
    // is read.
    std::ofstream(home / "zentrove" / "config") << "# my pedals\n  device = 1234:5678   # the second set\n";
    EXPECT_EQ(configuredDevice(home.string(), problem), 0x56781234u);
    EXPECT_TRUE(problem.empty());
    std::ofstream(home / "zentrove" / "config") << "device = pedals\n";
    EXPECT_EQ(configuredDevice(home.string(), problem), 0u);
    EXPECT_NE(problem.find("'device' wants VID:PID"), std::string::npos) << problem;
    std::filesystem::remove_all(home);
}

}  // namespace zentrove
