// Another program run to its end, with real processes: its status as a shell gives it, one that
// cannot be started, and the signals of a terminal and of a launcher while it runs.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/RunProgram.h"

namespace zentrove {
namespace {

TEST(RunProgram, ExitStatusAsAShellGivesIt) {
    struct Case {
        std::vector<std::string> argv;
        int status;
    };
    for (const Case& c : {Case{{"true"}, 0}, Case{{"sh", "-c", "exit 3"}, 3},
                          // No shell in between: the words reach the program as they are.
                          Case{{"sh", "-c", "[ \"$1\" = 'a b;$x' ] && exit 4", "sh", "a b;$x"}, 4},
                          Case{{"sh", "-c", "kill -KILL $$"}, 128 + SIGKILL}}) {
        std::string error;
        EXPECT_EQ(runProgram(c.argv, error), c.status) << c.argv.back();
        EXPECT_EQ(error, "") << c.argv.back();
    }
    std::string error;
    EXPECT_EQ(runProgram({"zentrove-no-such-program"}, error), 127);
    EXPECT_EQ(error, "cannot run 'zentrove-no-such-program': No such file or directory");
    error.clear();
    EXPECT_EQ(runProgram({}, error), 127);
    EXPECT_NE(error, "");
}

// Ctrl+C reaches the whole process group: this program outlives it and waits for the child,
// which gets the default dispositions back (it dies of it); a SIGTERM to this program alone is
// passed on to the child.
TEST(RunProgram, AnInterruptIsTheChildsAndATerminationIsPassedOn) {
    struct sigaction dflt = {}, oldInt = {}, oldTerm = {};
    dflt.sa_handler = SIG_DFL;
    sigaction(SIGINT, &dflt, &oldInt);  // as a terminal's foreground job has it
    sigaction(SIGTERM, &dflt, &oldTerm);
    std::string error;
    EXPECT_EQ(runProgram({"sh", "-c", "kill -INT $PPID; kill -INT $$; exit 5"}, error), 128 + SIGINT) << error;
    EXPECT_EQ(runProgram({"sh", "-c", "kill -TERM $PPID; exec sleep 10"}, error), 128 + SIGTERM) << error;
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
}

}  // namespace
}  // namespace zentrove
