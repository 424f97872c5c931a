// zentrove-emulated-set: runs a program against a pedal set on an emulated hidraw node, for the
// end-to-end test of the real device path. The set is served from this process; the program
// runs as a child under umockdev's preload, so it finds the set through udev and /dev/hidraw0.
//
//   zentrove-emulated-set PROGRAM [ARGS...]
//
// Beside the set: its second, vendor-defined interface (/dev/hidraw1) and another make's
// joystick (/dev/hidraw2), as a desk has them.
// SIGUSR1 unplugs the set (with remove uevents), SIGUSR2 plugs it in again (add uevents);
// SIGTERM is passed on to the program.
// What the set holds survives the unplug. The exit status is the program's. With
// ZENTROVE_EMULATED_LOG=FILE, every exchange the set saw is written to FILE at the end, one a
// line: its kind (S set feature, G get feature, O output) and the report in hex.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "pedalset/FeatureReport.h"
#include "support/EmulatedHidraw.h"
#include "support/ExchangeRecord.h"

namespace {

std::atomic<int> requested{0};  // 1 unplug, 2 plug, 3 end the program

void onSignal(int sig) { requested = sig == SIGUSR1 ? 1 : sig == SIGUSR2 ? 2 : 3; }

}  // namespace

int main(int argc, char** argv) {
    using namespace zentrove;
    if (argc < 2) {
        std::fprintf(stderr, "usage: zentrove-emulated-set PROGRAM [ARGS...]\n");
        return 2;
    }
    // umockdev builds its test bed through its own preload, as the program uses it.
    if (!test::EmulatedHidraw::available()) {
        setenv("LD_PRELOAD", "libumockdev-preload.so.0", 1);
        execv("/proc/self/exe", argv);
        std::perror("zentrove-emulated-set: exec");
        return 1;
    }
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGUSR1, &sa, nullptr);
    sigaction(SIGUSR2, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    test::EmulatedHidraw bed;
    auto set = std::make_shared<SimulatedPedalSet>();
    set->setPedals(0.3, 0.5, 0.7);
    auto& node = bed.addPedalSet(set, 0, true, "pedals");
    test::EmulatedHidraw::NodeSetup second;
    second.vendor = static_cast<std::uint16_t>(SUPPORTED_VIDPID & 0xFFFF);
    second.product = static_cast<std::uint16_t>(SUPPORTED_VIDPID >> 16);
    second.number = 1, second.interface = 1, second.descriptor = test::vendorInterfaceDescriptor();
    bed.add(second, "pedals");
    test::EmulatedHidraw::NodeSetup joystick;
    joystick.vendor = 0x046D, joystick.product = 0xC283, joystick.number = 2, joystick.name = "Emulated joystick";
    joystick.descriptor = test::recordedDescriptor("046D_C283_0004_0001");
    bed.add(joystick);
    // A report every 8 ms, or at ZENTROVE_EMULATED_HZ (1 to 1000, to whole milliseconds).
    std::uint32_t periodMs = 8;
    if (const char* hz = std::getenv("ZENTROVE_EMULATED_HZ")) {
        const long rate = std::strtol(hz, nullptr, 10);
        if (rate >= 1 && rate <= 1000) periodMs = static_cast<std::uint32_t>((1000 + rate / 2) / rate);
    }
    bed.produceInput(node, periodMs);
    bed.produceInRealTime(true);

    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        execvp(argv[1], argv + 1);
        std::perror("zentrove-emulated-set: exec");
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        switch (requested.exchange(0)) {
            case 1: bed.unplug(node); break;
            case 2: bed.plug(node); break;
            case 3: kill(child, SIGTERM); break;
            default: break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (const char* log = std::getenv("ZENTROVE_EMULATED_LOG")) {
        std::ofstream out(log);
        for (const std::string& line : test::exchangeRecord(*set)) out << line << "\n";
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
