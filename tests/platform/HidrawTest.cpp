// The real Linux device path against emulated hidraw nodes (umockdev): enumeration through
// libudev, the descriptor, feature and output transfers, input reads with poll(), unplug, and
// hotplug through the real udev monitor. Runs under umockdev's preload (ctest label "hidraw").
#include <gtest/gtest.h>

#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/cli/Commands.h"
#include "support/TestSupport.h"
#include "platform/linux/HidrawBackend.h"
#include "platform/Hotplug.h"
#include "pedalset/FeatureChannel.h"
#include "support/EmulatedHidraw.h"
#include "support/SameAction.h"

namespace zentrove {
namespace {

using test::EmulatedHidraw;

// Waits in real time, bounded, for what another thread makes true.
template <typename F>
bool eventually(F done, int ms = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class Hidraw : public ::testing::Test {
protected:
    void SetUp() override {
        if (!EmulatedHidraw::available()) GTEST_SKIP() << "needs umockdev's preload (ctest -L hidraw)";
        bed = std::make_unique<EmulatedHidraw>();
    }
    std::unique_ptr<EmulatedHidraw> bed;
    std::unique_ptr<HidrawBackend> hidraw = makeHidrawBackend();
};

TEST_F(Hidraw, EnumerationListsGameControllersInTheSystemsOrder) {
    auto set = std::make_shared<SimulatedPedalSet>();
    EmulatedHidraw::NodeSetup other;
    other.vendor = 0x046D, other.product = 0xC283, other.number = 1, other.descriptor = test::recordedDescriptor("046D_C283_0004_0001");
    EmulatedHidraw::NodeSetup mouse;
    mouse.vendor = 0x046D, mouse.product = 0xC077, mouse.number = 0, mouse.descriptor = test::recordedDescriptor("046D_C077_0002_0001");
    EmulatedHidraw::NodeSetup vendorItf;
    vendorItf.vendor = static_cast<std::uint16_t>(SUPPORTED_VIDPID & 0xFFFF);
    vendorItf.product = static_cast<std::uint16_t>(SUPPORTED_VIDPID >> 16);
    vendorItf.number = 2, vendorItf.interface = 1, vendorItf.descriptor = test::vendorInterfaceDescriptor();
    bed->addPedalSet(set, 12, true, "pedals");
    bed->add(vendorItf, "pedals");  // a second interface of the set: no game controller
    bed->add(other);
    bed->add(mouse);

    const std::vector<HidDeviceInfo> found = hidraw->enumerate();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].path, "/dev/hidraw1");  // by node number, not by the order of adding
    EXPECT_EQ(found[0].productIdentity, 0x046Du | 0xC283u << 16);
    EXPECT_EQ(found[1].path, "/dev/hidraw12");
    EXPECT_EQ(found[1].productIdentity, SUPPORTED_VIDPID);

    auto device = hidraw->open("/dev/hidraw12");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->caps(), (HidCaps{64, 64, 64}));
}

TEST_F(Hidraw, TransfersAsTheKernelDoesThem) {
    auto set = std::make_shared<SimulatedPedalSet>();
    auto& node = bed->addPedalSet(set, 0);
    auto device = hidraw->open("/dev/hidraw0");
    ASSERT_NE(device, nullptr);
    bed->clearCalls(node);

    // Select 0x08 and read: the id byte in front, the length in the request number.
    feature::Report q{0xF2, VENDOR_ID & 0xFF, VENDOR_ID >> 8, feature::kCmdSelect, feature::kAddrStatus};
    EXPECT_TRUE(device->setFeature(q.data(), q.size()));
    std::vector<std::uint8_t> r(64, 0xEE);
    r[0] = 0xF2;
    EXPECT_TRUE(device->getFeature(r.data(), r.size()));
    EXPECT_EQ(r[feature::kAddressEcho], feature::kAddrStatus);
    EXPECT_EQ(r[feature::kManufacturing], 0x12);
    std::vector<std::uint8_t> out(64, 0);
    out[1] = 0x01;
    EXPECT_TRUE(device->writeOutput(out.data(), out.size(), 100));
    auto calls = bed->calls(node);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].request, static_cast<unsigned long>(HIDIOCSFEATURE(64)));
    EXPECT_EQ(calls[1].request, static_cast<unsigned long>(HIDIOCGFEATURE(64)));
    EXPECT_EQ(calls[2].kind, 'W');
    EXPECT_EQ(calls[2].length, 64u);
    ASSERT_EQ(set->exchanges().size(), 3u);
    EXPECT_EQ(set->exchanges()[0].bytes[0], 0xF2);
    EXPECT_EQ(set->exchanges()[2].bytes, out);

    // A report shorter than asked: what came, zeros behind it (not the caller's old bytes).
    bed->setFeatureReadShortBy(node, 20);
    std::fill(r.begin() + 1, r.end(), 0xEE);
    EXPECT_TRUE(device->getFeature(r.data(), r.size()));
    EXPECT_EQ(r[feature::kAddressEcho], feature::kAddrStatus);
    EXPECT_TRUE(std::all_of(r.begin() + 44, r.end(), [](std::uint8_t v) { return v == 0; }));

    // A refused transfer and a vanished device carry their reason to the traffic log.
    RecordingDebugSink traffic;
    VirtualClock clock;
    FeatureChannel channel(device.get(), 64, clock, &traffic);
    SimulatedPedalSet::Faults refuse;
    refuse.failSetFeature = true;
    set->setFaults(refuse);
    channel.sendFeatureCommand(feature::kCmdSelect, {feature::kAddrStatus});
    bed->unplug(node);
    const feature::Report gone = channel.readFeatureResponse();
    EXPECT_EQ(gone[feature::kAddressEcho], 0);
    const auto lines = traffic.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("feature set failed (Broken pipe): F2", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("feature get failed (No such device):", 0), 0u) << lines[1];
    const HidResult w = device->writeOutput(out.data(), out.size(), 100);
    EXPECT_EQ(w.error(), ENODEV);
}

TEST_F(Hidraw, InputReportsNumberedAndUnnumberedAndTheEndOfAStream) {
    for (bool numbered : {true, false}) {
        auto set = std::make_shared<SimulatedPedalSet>();
        auto& node = bed->addPedalSet(set, numbered ? 3 : 4, numbered);
        auto device = hidraw->open(bed->devnode(node));
        ASSERT_NE(device, nullptr);
        auto stream = device->openInputStream();
        std::vector<std::uint8_t> sent = set->inputReport();
        if (!numbered) sent.erase(sent.begin());
        bed->pushInput(node, sent);
        std::vector<std::uint8_t> buffer(64, 0xEE);
        std::size_t n = 0;
        ASSERT_EQ(stream->read(buffer.data(), buffer.size(), n), InputStream::Result::Report);
        EXPECT_EQ(n, 64u);
        std::vector<std::uint8_t> expected = set->inputReport();
        if (!numbered) expected[0] = 0;  // an unnumbered report gains a 0 id byte
        EXPECT_EQ(buffer, expected) << numbered;

        // What queued while the reader rested is taken without waiting, in order, then nothing;
        // it counts from when the queue was last seen empty, the earliest it can have come.
        EXPECT_EQ(stream->readQueued(buffer.data(), buffer.size(), n), InputStream::Result::Empty);
        const auto emptySeen = std::chrono::steady_clock::now();
        EXPECT_EQ(stream->rest(1), InputStream::Result::Empty);
        for (std::uint8_t i = 1; i <= 3; ++i) {
            std::vector<std::uint8_t> r = sent;
            r.back() = i;
            bed->pushInput(node, r);
        }
        for (std::uint8_t i = 1; i <= 3; ++i) {
            ASSERT_EQ(stream->readQueued(buffer.data(), buffer.size(), n), InputStream::Result::Report);
            EXPECT_EQ(buffer[n - 1], i) << numbered;
            EXPECT_LE(stream->arrival(), emptySeen);
        }
        EXPECT_EQ(stream->readQueued(buffer.data(), buffer.size(), n), InputStream::Result::Empty);

        // A read of 0 bytes ends the stream; so does an unplug, after what was queued.
        bed->pushInput(node, {});
        EXPECT_EQ(stream->read(buffer.data(), buffer.size(), n), InputStream::Result::Failed);
        bed->pushInput(node, sent);
        bed->unplug(node);
        EXPECT_EQ(stream->read(buffer.data(), buffer.size(), n), InputStream::Result::Report);
        EXPECT_EQ(stream->read(buffer.data(), buffer.size(), n), InputStream::Result::Failed);
    }

    // A stop wins while a read waits.
    auto set = std::make_shared<SimulatedPedalSet>();
    bed->addPedalSet(set, 5);
    auto device = hidraw->open("/dev/hidraw5");
    auto stream = device->openInputStream();
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stream->requestStop();
    });
    std::uint8_t buffer[64];
    std::size_t n = 0;
    EXPECT_EQ(stream->read(buffer, sizeof buffer, n), InputStream::Result::Stopped);
    stopper.join();
}

TEST_F(Hidraw, NodesThatCannotBeUsed) {
    auto set = std::make_shared<SimulatedPedalSet>();
    auto& huge = bed->addPedalSet(set, 0);
    bed->setDescriptorSizeAnswer(huge, 5000);
    EXPECT_EQ(hidraw->open("/dev/hidraw0"), nullptr);
    EXPECT_FALSE(hidraw->lastOpenDenied());

    // Found, then gone before the open.
    auto& vanishing = bed->addPedalSet(set, 1);
    ASSERT_EQ(hidraw->enumerate().size(), 2u);
    bed->unplug(vanishing, false);
    EXPECT_EQ(hidraw->open("/dev/hidraw1"), nullptr);
    EXPECT_FALSE(hidraw->lastOpenDenied());

    // A custom feature length goes into the request number.
    EmulatedHidraw::NodeSetup longer;
    longer.vendor = 0x1234, longer.product = 0x5678, longer.number = 2, longer.set = set;
    longer.descriptor = test::pedalSetDescriptor(true, 80);
    auto& node = bed->add(longer);
    auto device = hidraw->open("/dev/hidraw2");
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->caps().FeatureReportByteLength, 80);
    VirtualClock clock;
    FeatureChannel channel(device.get(), device->caps().FeatureReportByteLength, clock);
    bed->clearCalls(node);
    channel.sendFeatureCommand(feature::kCmdSelect, {feature::kAddrStatus});
    EXPECT_EQ(channel.readFeatureResponse()[feature::kAddressEcho], feature::kAddrStatus);
    const auto calls = bed->calls(node);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].request, static_cast<unsigned long>(HIDIOCSFEATURE(80)));
    EXPECT_EQ(calls[1].request, static_cast<unsigned long>(HIDIOCGFEATURE(80)));
}

// A node this user may not open: the backend says so, and the dialog says it once. Runs in a
// child without privileges, since root opens anything.
TEST_F(Hidraw, PermissionDeniedIsToldOnce) {
    auto set = std::make_shared<SimulatedPedalSet>();
    auto& node = bed->addPedalSet(set, 0);
    bed->setPermissionDenied(node);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
        auto backend = makeHidrawBackend();
        if (backend->enumerate().size() != 1) _exit(91);
        if (backend->open("/dev/hidraw0") != nullptr || !backend->lastOpenDenied()) _exit(92);
        test::DialogFixture f;
        f.start(backend.get());
        for (int attempt = 0; attempt < 3; ++attempt) {
            f.window.postDeviceChange();
            f.window.runFor(1000);
        }
        if (f.connected()) _exit(93);
        const auto& boxes = f.window.boxes();
        const bool once = boxes.size() == 1 && boxes[0].text.find("permission denied") != std::string::npos;
        f.dlg.reset();
        _exit(once ? 0 : 94);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---------------------------------------------------------------------------------------------
// The whole dialog over hidraw, against the same steps in process.

struct Outcome {
    std::vector<SimulatedPedalSet::Exchange> exchanges;
    std::array<std::int32_t, 3> positions{};
    std::vector<std::string> boxes;
};

// Connect, read the settings, watch the pedals, edit and apply (echoed), reconnect, go back
// to the factory calibration.
void useTheSet(test::DialogFixture& f, HidBackend* hid, SimulatedPedalSet& set, Outcome& run) {
    set.setPedals(0.25, 0.5, 0.75);
    ASSERT_TRUE(f.connect(hid));
    {
        run.positions = f.live().axisPositions;
    }
    f.drag(290, 287, 290, 200);
    f.click(test::kApplyButton.x, test::kApplyButton.y);
    EXPECT_NE(f.applyTime(), 0u);
    f.window.postDeviceChange();
    f.window.runFor(1500);
    ASSERT_TRUE(f.connected());
    f.click(test::kFactoryButton.x, test::kFactoryButton.y);
    EXPECT_EQ(set.calibrationId(), 0);
    for (const auto& b : f.window.boxes()) run.boxes.push_back(b.text);
    run.exchanges = set.exchanges();
}

TEST_F(Hidraw, TheDialogOverHidrawExchangesWhatItDoesInProcess) {
    Outcome inProcess;
    {
        test::DialogFixture f;
        auto set = f.plugPedals();
        useTheSet(f, nullptr, *set, inProcess);
    }
    ASSERT_FALSE(inProcess.exchanges.empty());
    EXPECT_TRUE(inProcess.boxes.empty());

    for (bool numbered : {true, false}) {
        Outcome overHidraw;
        auto set = std::make_shared<SimulatedPedalSet>();
        auto& node = bed->addPedalSet(set, numbered ? 0 : 1, numbered);
        bed->produceInput(node, 10);
        {
            test::DialogFixture f;
            f.clock.setAdvanceHook([this](std::uint32_t now) { bed->deliverDue(now); });
            useTheSet(f, hidraw.get(), *set, overHidraw);
        }
        EXPECT_TRUE(overHidraw.boxes.empty()) << numbered;
        EXPECT_EQ(overHidraw.positions, inProcess.positions) << numbered;
        ASSERT_EQ(overHidraw.exchanges.size(), inProcess.exchanges.size()) << numbered;
        for (std::size_t i = 0; i < inProcess.exchanges.size(); ++i) {
            EXPECT_EQ(overHidraw.exchanges[i].kind, inProcess.exchanges[i].kind) << i;
            EXPECT_EQ(overHidraw.exchanges[i].bytes, inProcess.exchanges[i].bytes) << i;
        }
        // Only the transfers the backend is made of, each with the report's full length.
        for (const auto& call : bed->calls(node)) {
            if (call.kind == 'I') {
                EXPECT_TRUE(call.request == static_cast<unsigned long>(HIDIOCGRDESCSIZE) ||
                            call.request == static_cast<unsigned long>(HIDIOCGRDESC) ||
                            call.request == static_cast<unsigned long>(HIDIOCSFEATURE(64)) ||
                            call.request == static_cast<unsigned long>(HIDIOCGFEATURE(64)))
                    << std::hex << call.request;
            } else {
                EXPECT_EQ(call.length, call.kind == 'R' && !numbered ? 63u : 64u);
            }
        }
        EXPECT_TRUE(eventually([&] { return !bed->clientOpen(node); }));  // closed with the dialog
        bed->unplug(node);
    }
}

// Over hidraw too, the window and the command exchange the same for the same action.
TEST_F(Hidraw, TheWindowAndTheCommandsExchangeTheSame) {
    int number = 10;
    for (const auto action : {test::SetAction::ConnectAndRead, test::SetAction::Apply, test::SetAction::FactoryReset}) {
        const int n = static_cast<int>(action);
        auto plug = [&] {
            auto set = std::make_shared<SimulatedPedalSet>();
            set->setPedals(0.25, 0.5, 0.75);
            if (action == test::SetAction::FactoryReset) {
                set->setBlock(feature::kAddrUserBlock, SimulatedPedalSet::factoryCalibration());
                set->setCalibrationId(feature::kUserCalibration);
            }
            auto& node = bed->addPedalSet(set, number++);
            bed->produceInput(node, 10);
            return std::pair<std::shared_ptr<SimulatedPedalSet>, EmulatedHidraw::Node*>{set, &node};
        };
        PedalSettings edited;
        std::vector<std::string> byWindow, byCommand;
        std::uint32_t windowEnded = 0;  // the bed's time goes on from there
        {
            auto [set, node] = plug();
            test::DialogFixture f;
            f.clock.setAdvanceHook([this](std::uint32_t now) { bed->deliverDue(now); });
            byWindow = test::windowDoes(action, f, hidraw.get(), *set, edited);
            f.dlg.reset();
            windowEnded = f.clock.now();
            f.clock.setAdvanceHook(nullptr);
            bed->unplug(*node);
        }
        {
            auto [set, node] = plug();
            VirtualClock clock;
            clock.advance(windowEnded);
            clock.setAdvanceHook([this](std::uint32_t now) { bed->deliverDue(now); });
            test::CommandFolders files("hidraw-same-" + std::to_string(n));
            byCommand = test::commandDoes(action, *hidraw, clock, *set, edited, files);
            clock.setAdvanceHook(nullptr);
            bed->unplug(*node);
        }
        ASSERT_FALSE(byWindow.empty()) << n;
        EXPECT_EQ(byCommand, byWindow) << n;
    }
}

// A game's launch over hidraw: the profile written and the set's node closed while the game
// runs; --restore writes back what the set held; once the set holds the profile, a launch
// writes nothing and takes no backup.
TEST_F(Hidraw, ALaunchWritesOnlyWhatTheSetDoesNotHoldAndFreesTheSetForTheGame) {
    auto set = std::make_shared<SimulatedPedalSet>();
    auto& node = bed->addPedalSet(set, 4);
    bed->produceInput(node, 10);
    VirtualClock clock;
    clock.setAdvanceHook([this](std::uint32_t now) { bed->deliverDue(now); });
    test::CommandFolders files("hidraw-launch");
    const auto backups = [&] {  // the only files the commands keep in the state folder
        std::size_t n = 0;
        if (std::filesystem::exists(files.dir / "state"))
            for (const auto& e : std::filesystem::recursive_directory_iterator(files.dir / "state"))
                n += e.is_regular_file();
        return n;
    };
    const auto writes = [&] { return test::countExchanges(*set, 'S', feature::kCmdWriteBlock); };

    ASSERT_EQ(files.run(*hidraw, clock, {"profile", "save", "GT3"}), 0) << files.err.str();
    SettingsFile other;
    other.settings = {{9000, 2000, 3000, 4000, 1000}, 35};
    std::ofstream(files.dir / "other.json") << formatSettingsFile(other);
    ASSERT_EQ(files.run(*hidraw, clock, {"import", (files.dir / "other.json").string()}), 0) << files.err.str();
    const CalibrationBlock held = set->block(feature::kAddrUserBlock);

    bool openDuringGame = true;
    files.runProgram = [&](const std::vector<std::string>&, std::string&) {
        openDuringGame = !eventually([&] { return !bed->clientOpen(node); });  // the emulation sees a close late
        return 3;
    };
    int before = writes();
    EXPECT_EQ(files.run(*hidraw, clock, {"profile", "apply", "GT3", "--restore", "--", "game"}), 3) << files.err.str();
    EXPECT_FALSE(openDuringGame);
    EXPECT_EQ(writes(), before + 2);  // the profile, then what the set held
    EXPECT_EQ(set->block(feature::kAddrUserBlock), held);

    ASSERT_EQ(files.run(*hidraw, clock, {"profile", "apply", "GT3", "--", "game"}), 3) << files.err.str();
    before = writes();
    const std::size_t backupsBefore = backups();
    for (int launch = 0; launch < 3; ++launch)
        EXPECT_EQ(files.run(*hidraw, clock, {"profile", "apply", "GT3", "--restore", "--", "game"}), 3)
            << files.err.str();
    EXPECT_EQ(writes(), before);
    EXPECT_EQ(backups(), backupsBefore);
    clock.setAdvanceHook(nullptr);
    bed->unplug(node);
}

// One emulated set, two processes: an export started while an import writes is told who writes
// and exports nothing, instead of a file of values that were never in the set. So is one with
// another lock folder (another user's, or root's under sudo): the set's own lock keeps it out.
TEST_F(Hidraw, AReaderInAnotherProcessWaitsForNoWriter) {
    auto set = std::make_shared<SimulatedPedalSet>();
    auto& node = bed->addPedalSet(set, 3);
    bed->produceInput(node, 10);
    const auto dir = std::filesystem::temp_directory_path() / ("zentrove-hidraw-lock-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    for (const char* run : {"run", "other-run"}) {
        std::filesystem::create_directories(dir / run);
        std::filesystem::permissions(dir / run, std::filesystem::perms::owner_all);
    }
    SettingsFile file;
    file.settings = {{9000, 2000, 3000, 4000, 1000}, 35};
    std::ofstream(dir / "in.json") << formatSettingsFile(file);

    VirtualClock clock;
    clock.setAdvanceHook([this](std::uint32_t now) { bed->deliverDue(now); });
    std::ostringstream out, err;
    CommandContext c{*hidraw, clock, (dir / "state").string(), (dir / "run").string(), out, err, SUPPORTED_VIDPID, nullptr};
    // An export in another process, with `lockDir`: its exit status and what it said.
    const auto exportElsewhere = [&](const std::string& lockDir) {
        const int toParent[2] = {-1, -1};
        if (pipe(const_cast<int*>(toParent)) != 0) return std::pair{-1, std::string()};
        const pid_t child = fork();
        if (child == 0) {
            close(toParent[0]);
            auto backend = makeHidrawBackend();
            SystemClock real;
            std::ostringstream childOut, childErr;
            CommandContext e{*backend, real, (dir / "state").string(), lockDir, childOut, childErr, SUPPORTED_VIDPID, nullptr};
            const int status = runCommand(parseCommandLine({"export", (dir / "during.json").string()}), e);
            const std::string said = childErr.str();
            [[maybe_unused]] const ssize_t n = write(toParent[1], said.data(), said.size());
            _exit(status);
        }
        close(toParent[1]);
        std::string said;
        char buffer[512];
        ssize_t n;
        while ((n = read(toParent[0], buffer, sizeof buffer)) > 0) said.append(buffer, static_cast<std::size_t>(n));
        close(toParent[0]);
        int status = 0, exitStatus = -1;
        if (waitpid(child, &status, 0) == child && WIFEXITED(status)) exitStatus = WEXITSTATUS(status);
        return std::pair{exitStatus, said};
    };
    std::pair<int, std::string> sameFolder, otherFolder;
    std::size_t featureCallsByOthers = 0;
    // The moment the import has written and verified, still holding the set: another process exports.
    c.keepWritten = [&](std::string&) {
        const std::size_t before = bed->calls(node).size();
        sameFolder = exportElsewhere((dir / "run").string());
        otherFolder = exportElsewhere((dir / "other-run").string());
        for (std::size_t i = before; i < bed->calls(node).size(); ++i)
            featureCallsByOthers += bed->calls(node)[i].kind == 'I' && bed->calls(node)[i].request != HIDIOCGRDESCSIZE &&
                                    bed->calls(node)[i].request != HIDIOCGRDESC;
        return true;
    };
    ASSERT_EQ(runCommand(parseCommandLine({"import", (dir / "in.json").string()}), c), 0) << err.str();
    EXPECT_EQ(sameFolder.first, 1);
    EXPECT_NE(sameFolder.second.find("the set is in use (pid " + std::to_string(getpid()) + ", zentrove import)"),
              std::string::npos)
        << sameFolder.second;
    std::string comm;
    std::getline(std::ifstream("/proc/self/comm"), comm);
    EXPECT_EQ(otherFolder.first, 1);
    EXPECT_NE(otherFolder.second.find("the set is in use (pid " + std::to_string(getpid()) + ", " + comm + ")"),
              std::string::npos)
        << otherFolder.second;
    EXPECT_EQ(featureCallsByOthers, 0u);
    EXPECT_FALSE(std::filesystem::exists(dir / "during.json"));

    // Once the import is done, an export gives what it wrote.
    c.keepWritten = nullptr;
    ASSERT_EQ(runCommand(parseCommandLine({"export", (dir / "after.json").string()}), c), 0) << err.str();
    std::ifstream in(dir / "after.json");
    std::string error;
    const auto after = parseSettingsFile(std::string(std::istreambuf_iterator<char>(in), {}), error);
    ASSERT_TRUE(after) << error;
    EXPECT_EQ(after->settings.brakeForce, 35);
    // Within one step of the set: a raw unit, or the brake's per mille.
    for (const DeadZone z : kStoredDeadZones)
        EXPECT_NEAR(after->settings.deadZones[z], file.settings.deadZones[z], pedalOf(z) == kBrake ? 66 : 2)
            << deadZoneName(z);
    std::filesystem::remove_all(dir);
}

TEST_F(Hidraw, UnplugWhileReadingAndInTheMiddleOfAnApply) {
    auto set = std::make_shared<SimulatedPedalSet>();
    auto& node = bed->addPedalSet(set, 0);
    bed->produceInput(node, 10);
    test::DialogFixture f;
    f.clock.setAdvanceHook([this](std::uint32_t now) { bed->deliverDue(now); });
    ASSERT_TRUE(f.connect(hidraw.get()));

    // Unplugged while the reader waits: the reader ends its reads, the next attempt closes.
    bed->unplug(node);
    f.window.postDeviceChange();
    f.window.runFor(1000);
    EXPECT_FALSE(f.connected());
    EXPECT_TRUE(eventually([&] { return !bed->clientOpen(node); }));

    // Unplugged after the write of an apply: errors, no hang, nothing claimed.
    bed->plug(node);
    f.window.postDeviceChange();
    f.window.runFor(1500);
    ASSERT_TRUE(f.connected());
    f.drag(290, 287, 290, 200);
    f.window.mouseMove(test::kApplyButton.x, test::kApplyButton.y, false);
    f.window.runFor(20);
    bed->setUnplugAfter(node, 6);  // the read before the write (5 transfers), then the write
    f.window.leftDown(test::kApplyButton.x, test::kApplyButton.y);
    f.window.leftUp(test::kApplyButton.x, test::kApplyButton.y);
    ASSERT_FALSE(f.window.boxes().empty());
    EXPECT_EQ(f.window.boxes().back().text, "ERROR: Failed to write calibration data.");
    EXPECT_EQ(f.applyTime(), 0u);
    bed->unplug(node);
    f.window.postDeviceChange();
    f.window.runFor(1000);
    EXPECT_FALSE(f.connected());
    EXPECT_TRUE(eventually([&] { return !bed->clientOpen(node); }));
}

TEST_F(Hidraw, UeventsAndTheRescanReachTheDialogThroughTheRealMonitor) {
    auto set = std::make_shared<SimulatedPedalSet>();
    auto& node = bed->addPedalSet(set, 0);
    bed->produceInput(node, 10);
    bed->unplug(node, false);
    test::DialogFixture f;
    f.clock.setAdvanceHook([this](std::uint32_t now) { bed->deliverDue(now); });
    std::atomic<int> changes{0};
    auto monitor = startHotplugMonitor([&] {
        ++changes;
        f.window.postDeviceChange();
    });
    f.start(hidraw.get());
    f.window.runFor(1000);
    ASSERT_FALSE(f.connected());

    // The monitor may report the change before the action returns.
    auto changeThen = [&](auto action, bool connected) {
        SCOPED_TRACE(connected ? "towards connected" : "towards disconnected");
        const int before = changes.load();
        action();
        ASSERT_TRUE(eventually([&] { return changes.load() > before; })) << "no device change";
        f.window.runFor(1500);  // the 800 ms debounce, the attempt, the settings read
        EXPECT_EQ(f.connected(), connected);
    };
    changeThen([&] { bed->plug(node); }, true);            // add uevents
    changeThen([&] { bed->unplug(node); }, false);         // remove uevents
    changeThen([&] { bed->plug(node, false); }, true);     // no uevent: the re-scan finds it
    monitor.reset();
}

}  // namespace
}  // namespace zentrove
