#include <gtest/gtest.h>

#include "app/CommandLine.h"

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
                                 CommandCase{{"list", "--json"}, A::Error, "list"}, CommandCase{{"--force"}, A::Error, ""},
                                 CommandCase{{"export", "a", "--force"}, A::Error, "export"}}) {
        const CommandLine cl = parseCommandLine(c.args);
        EXPECT_EQ(cl.action, c.action) << testing::PrintToString(c.args) << " " << cl.error;
        EXPECT_EQ(cl.command, c.command) << testing::PrintToString(c.args);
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

}  // namespace zentrove
