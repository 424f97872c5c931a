#pragma once
// What a command needs around it in a test: a folder of its own under the temporary folder
// (state, and a private runtime folder for the locks), removed again; its output streams; and
// runCommand over a given backend and clock. CommandRig adds a simulated set in virtual time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/Commands.h"
#include "support/TestSupport.h"

namespace zentrove::test {

struct CommandFolders {
    std::filesystem::path dir;
    std::ostringstream out, err;

    // `name` makes the folder this test's own.
    explicit CommandFolders(const std::string& name)
        : dir(std::filesystem::temp_directory_path() / ("zentrove-" + name + "-" + std::to_string(getpid()))) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "run");
        std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);  // as XDG_RUNTIME_DIR is
    }
    ~CommandFolders() { std::filesystem::remove_all(dir); }
    CommandFolders(const CommandFolders&) = delete;
    CommandFolders& operator=(const CommandFolders&) = delete;

    CommandContext context(HidBackend& hid, Clock& clock, std::uint32_t identity = SUPPORTED_VIDPID,
                           std::function<bool(std::string&)> keepWritten = {}) {
        CommandContext c{hid, clock, (dir / "state").string(), (dir / "run").string(), out, err, identity, std::move(keepWritten)};
        c.keptIn = keptIn;
        c.configHome = (dir / "config").string();
        c.runProgram = runProgram;
        return c;
    }
    std::string keptIn;  // the commands' set is the demo set, keeping its memory there
    // What runs the command of `profile apply NAME -- COMMAND`; none: the real processes.
    std::function<int(const std::vector<std::string>&, std::string&)> runProgram;
    // The command line `args`, its output in out and err (emptied first).
    int run(HidBackend& hid, Clock& clock, const std::vector<std::string>& args, std::uint32_t identity = SUPPORTED_VIDPID,
            std::function<bool(std::string&)> keepWritten = {}) {
        out.str("");
        err.str("");
        const CommandLine cl = parseCommandLine(args);
        EXPECT_EQ(cl.action, CommandLine::Action::Command) << cl.error;
        CommandContext c = context(hid, clock, identity, std::move(keepWritten));
        return runCommand(cl, c);
    }
};

struct CommandRig : CommandFolders {
    VirtualClock clock;
    SimulatedBackend backend;
    std::shared_ptr<SimulatedPedalSet> set = backend.addPedalSet(SUPPORTED_VIDPID, "sim:/pedals0");
    std::function<bool(std::string&)> keepWritten;  // what the commands' writes must keep

    explicit CommandRig(const std::string& name) : CommandFolders(name) {
        set->setReportTiming(&clock, 10, false);
        clock.setAdvanceHook([this](std::uint32_t) { backend.settleAll(); });
    }
    ~CommandRig() { clock.setAdvanceHook(nullptr); }
    int run(const std::vector<std::string>& args) { return CommandFolders::run(backend, clock, args, SUPPORTED_VIDPID, keepWritten); }
};

}  // namespace zentrove::test
