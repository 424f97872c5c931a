// Long runs against the simulated set with faults: nothing may accumulate.
#include <gtest/gtest.h>

#include <fstream>

#include "support/TestSupport.h"

namespace zentrove {
namespace {


long residentPages() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident;
}

TEST(Soak, HundredAppliesWithFaults) {
    test::DialogFixture f;
    auto pedals = f.plugPedals();
    f.start();
    f.window.runFor(2000);
    auto applyOnce = [&](int i) {
        DeadZones deadZones = f.editor().settings().values.deadZones;
        deadZones[deadZoneAt(i % 3, TravelEnd::Beginning)] = 1000 + 10 * i;
        f.editor().setDeadZones(deadZones, true);
        f.click(test::kApplyButton.x, test::kApplyButton.y);
        // Unplug and plug again, as the screen asks.
        pedals->setFaults({});
        pedals->setPlugged(false);
        f.window.postDeviceChange();
        f.window.runFor(1000);
        pedals->setPlugged(true);
        f.window.postDeviceChange();
        f.window.runFor(1300);
    };
    for (int i = 0; i < 10; ++i) applyOnce(i);  // warm up allocations
    const int fds = test::openHandleCount(), threads = test::threadCount();
    [[maybe_unused]] const long pages = residentPages();  // compared only without the sanitizers
    for (int i = 0; i < 100; ++i) {
        SimulatedPedalSet::Faults faults;
        switch (i % 5) {
            case 1: faults.corruptWriteBack = true; break;
            case 2: faults.idSwitchIgnored = true; break;
            case 3: faults.noEcho = true; break;
            case 4: faults.unplugAfter = i % 7; break;
            default: break;
        }
        pedals->setFaults(faults);
        applyOnce(i);
        ASSERT_TRUE(f.connected()) << i;
    }
    EXPECT_EQ(test::openHandleCount(), fds);
    EXPECT_EQ(test::threadCount(), threads);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Under the sanitizers freed memory sits in quarantine; LeakSanitizer checks leaks there.
    EXPECT_LT(residentPages() - pages, 256);  // under 1 MiB of growth
#endif
    EXPECT_EQ(f.backend.liveHandles(), 1);
}

}  // namespace
}  // namespace zentrove
