// The session with the set that the window and the commands share: the same exchanges for the
// same action from either, the settings read's outcomes, and the transport's reason when the set
// goes away in the middle of an import, and where the one write to the set stops.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/cli/Commands.h"
#include "pedalset/PedalSession.h"
#include "pedalset/SetWrite.h"
#include "platform/SetLock.h"
#include "support/CommandRig.h"
#include "support/SameAction.h"
#include "support/TestSupport.h"

namespace zentrove {
namespace {

using test::CommandRig;

// A set on its user calibration (a copy of the factory one), for the return to the factory.
void onUserCalibration(SimulatedPedalSet& set) {
    set.setBlock(feature::kAddrUserBlock, SimulatedPedalSet::factoryCalibration());
    set.setCalibrationId(feature::kUserCalibration);
}

TEST(SameAction, TheWindowAndTheCommandsExchangeTheSame) {
    for (const auto action : {test::SetAction::ConnectAndRead, test::SetAction::Apply, test::SetAction::FactoryReset}) {
        const int n = static_cast<int>(action);
        PedalSettings edited;
        test::DialogFixture f;
        auto windowSet = f.plugPedals();
        windowSet->setPedals(0.25, 0.5, 0.75);
        if (action == test::SetAction::FactoryReset) onUserCalibration(*windowSet);
        const auto byWindow = test::windowDoes(action, f, nullptr, *windowSet, edited);

        CommandRig rig("same-" + std::to_string(n));
        auto& commandSet = rig.set;
        commandSet->setPedals(0.25, 0.5, 0.75);
        if (action == test::SetAction::FactoryReset) onUserCalibration(*commandSet);
        const auto byCommand = test::commandDoes(action, rig.backend, rig.clock, *commandSet, edited, rig);

        EXPECT_EQ(byCommand, byWindow) << n;
        // Each opened with the stage advance where due and ended with the closing command.
        ASSERT_FALSE(byCommand.empty());
        EXPECT_EQ(test::commandTrace(*commandSet).back(), "03 00") << n;
        EXPECT_EQ(commandSet->manufacturingByte(), windowSet->manufacturingByte()) << n;
    }
}

TEST(SameAction, AFreshSetIsAdvancedToStageOneByEither) {
    CommandRig rig("stage");
    rig.set->setManufacturingByte(0x02);  // factory calibration written, stage 0
    ASSERT_EQ(rig.run({"info"}), 0) << rig.err.str();
    EXPECT_EQ(rig.set->manufacturingByte() & feature::kMfgStageMask, feature::kMfgStage1);
    const auto trace = test::commandTrace(*rig.set);
    EXPECT_EQ(trace[4], "FE 00");  // after the probe's two reads, before the settings read
    EXPECT_EQ(trace.back(), "03 00");
}

// The set unplugged after each of an import's feature transfers in turn: told as the unplug it
// is, nothing claimed; only an unplug at the closing command leaves the import done (it was
// verified and echoed), with a line on stderr.
TEST(SessionUnplug, AtEachExchangeOfAnImportTheTransportIsTold) {
    CommandRig rig("unplug");
    auto& set = rig.set;
    SettingsFile file;
    file.settings = {{9000, 2000, 3000, 800, 1500}, 40};
    const std::string path = (rig.dir / "s.json").string();
    std::ofstream(path) << formatSettingsFile(file);

    set->clearExchanges();
    ASSERT_EQ(rig.run({"import", path}), 0) << rig.err.str();
    int transfers = 0;
    for (const auto& e : set->exchanges()) transfers += e.kind != 'O';
    ASSERT_GT(transfers, 20);

    for (int n = 0; n < transfers; ++n) {
        set->setPlugged(true);
        set->setCalibrationId(0);
        set->setManufacturingByte(0x12);  // as at the first run: the stage goes on to 2
        SimulatedPedalSet::Faults faults;
        faults.unplugAfter = n;
        set->setFaults(faults);
        const int status = rig.run({"import", path});
        const std::string err = rig.err.str();
        if (n == transfers - 1) {
            EXPECT_EQ(status, 0) << err;
            EXPECT_NE(err.find("could not be closed: the set was unplugged (No such device)"), std::string::npos) << err;
            continue;
        }
        EXPECT_EQ(status, 1) << n;
        EXPECT_NE(err.find("the set was unplugged (No such device)"), std::string::npos) << n << ": " << err;
        EXPECT_EQ(err.find("verification failed"), std::string::npos) << n;
        EXPECT_TRUE(rig.out.str().empty()) << n << ": " << rig.out.str();
    }
}

// A return to the factory calibration whose confirming read fails is not taken for done (the
// zeroed response's calibration id reads as the factory one).
TEST(SessionUnplug, AReturnToFactoryWithoutItsReadIsNotDone) {
    VirtualClock clock;
    SimulatedBackend backend;
    auto set = backend.addPedalSet(SUPPORTED_VIDPID, "sim:/pedals0");
    onUserCalibration(*set);
    PedalSession session({backend, clock, SUPPORTED_VIDPID, nullptr, nullptr, {}});
    ASSERT_EQ(session.connect().result, PedalSession::Connected::Yes);
    ASSERT_TRUE(session.readSettings());
    SimulatedPedalSet::Faults faults;
    faults.unplugAfter = 2;  // the switch and the select; the read of the answer fails
    set->setFaults(faults);
    const PedalSession::FactoryOutcome reset = session.returnToFactory();
    EXPECT_FALSE(reset.switched);
    EXPECT_EQ(reset.transport.error(), ENODEV);
    session.close();
}

// The user's lock at the connection. Another holder refuses it, whatever the policy, before
// any exchange. A lock folder that cannot be used (here a file in its place) refuses it for a
// command (folderRequired); the window goes on without the user's lock and is told why. The lock
// is let go at the disconnect.
TEST(SessionLocking, TheUsersLockAndWhereItsFolderCannotBeUsed) {
    const auto dir = std::filesystem::temp_directory_path() / ("zentrove-locking-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    const std::string usable = (dir / "locks").string();
    const std::string notAFolder = (dir / "file").string();
    std::ofstream(notAFolder) << "x";
    struct Case {
        const char* name;
        std::string folder;
        bool folderRequired, heldElsewhere;
        PedalSession::Connected result;
        bool refusedInUse, refusalTold, problemTold;
    };
    const Case cases[] = {
        {"usable", usable, true, false, PedalSession::Connected::Yes, false, false, false},
        {"held by another", usable, false, true, PedalSession::Connected::Refused, true, true, false},
        {"unusable, required", notAFolder, true, false, PedalSession::Connected::Refused, false, true, false},
        {"unusable, not required", notAFolder, false, false, PedalSession::Connected::Yes, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock clock;
        SimulatedBackend backend;
        auto set = backend.addPedalSet(SUPPORTED_VIDPID, "sim:/pedals0");
        std::optional<SetLock::Result> other;
        if (c.heldElsewhere) other = SetLock::acquire(usable, "sim:/pedals0", "zentrove import");
        PedalSession session({backend, clock, SUPPORTED_VIDPID, nullptr, nullptr, {}});
        const auto o = session.connect({c.folder, "the test", SetLock::Access::Write, c.folderRequired});
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.userLockInUse, c.refusedInUse);
        EXPECT_EQ(!o.userLockRefusal.empty(), c.refusalTold) << o.userLockRefusal;
        EXPECT_EQ(!o.userLockProblem.empty(), c.problemTold) << o.userLockProblem;
        if (c.result == PedalSession::Connected::Refused) {
            EXPECT_TRUE(set->exchanges().empty());
        }
        if (c.name == std::string("usable")) {
            EXPECT_TRUE(SetLock::acquire(usable, "sim:/pedals0", "zentrove import").inUse);
            session.close();
            EXPECT_NE(SetLock::acquire(usable, "sim:/pedals0", "zentrove import").lock, nullptr);
        }
    }
    std::filesystem::remove_all(dir);
}

// The one write: where it stops, nothing is written and no step after it runs; the backup comes
// before the first write, what keeps the write after its confirmation.
TEST(SetWrite, EachStopWritesNothingAndTheStepsComeInOrder) {
    enum class Twist { None, OtherWriter, NotHeld, NoBackup, NoBackupAsked, WithoutBackup, NotKept };
    struct Case {
        const char* name;
        SetWriteRequest::Kind kind;
        Twist twist;
        SetWriteOutcome::Stopped stopped;
        bool done;
    };
    using K = SetWriteRequest::Kind;
    using S = SetWriteOutcome::Stopped;
    const Case cases[] = {
        {"settings", K::Settings, Twist::None, S::No, true},
        {"factory", K::Factory, Twist::None, S::No, true},
        {"another program wrote meanwhile", K::Settings, Twist::OtherWriter, S::Changed, false},
        {"a value the set cannot hold", K::Settings, Twist::NotHeld, S::NotHeld, false},
        {"no backup", K::Factory, Twist::NoBackup, S::NoBackup, false},
        {"no backup asked for", K::Settings, Twist::NoBackupAsked, S::NoBackup, false},
        {"no backup, and the user said to write without one", K::Settings, Twist::WithoutBackup, S::No, true},
        {"written but not kept", K::Settings, Twist::NotKept, S::No, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock clock;
        SimulatedBackend backend;
        auto set = backend.addPedalSet(SUPPORTED_VIDPID, "sim:/pedals0");
        set->setReportTiming(&clock, 10, false);
        clock.setAdvanceHook([&](std::uint32_t) { backend.settleAll(); });
        if (c.kind == K::Factory) onUserCalibration(*set);
        PedalSession session({backend, clock, SUPPORTED_VIDPID, nullptr, nullptr, {}});
        ASSERT_EQ(session.connect().result, PedalSession::Connected::Yes);
        ASSERT_TRUE(session.readSettings());
        std::vector<std::string> steps;
        SetWriteRequest r;
        r.kind = c.kind;
        r.basis = session.inUse();
        r.settings = {session.settings().derived.deadZones, 35};
        r.settings.deadZones[DeadZone::ClutchBeginning] = c.twist == Twist::NotHeld ? 65535 : 9000;
        r.backUp = [&](std::string& why) {
            steps.push_back("backup, " + std::to_string(test::countExchanges(*set, 'S', feature::kCmdWriteBlock) +
                                                        test::countExchanges(*set, 'S', feature::kCmdSetCalibration)) +
                            " writes before");
            why = "disk full";
            return c.twist != Twist::NoBackup && c.twist != Twist::WithoutBackup;
        };
        if (c.twist == Twist::NoBackupAsked) r.backUp = nullptr;
        r.withoutBackup = c.twist == Twist::WithoutBackup;
        r.keep = [&](std::string& why) {
            steps.push_back("keep");
            why = "not kept";
            return c.twist != Twist::NotKept;
        };
        if (c.twist == Twist::OtherWriter) onUserCalibration(*set);
        set->clearExchanges();
        const SetWriteOutcome o = writeToSet(session, r);
        EXPECT_EQ(o.stopped, c.stopped);
        EXPECT_EQ(o.done(c.kind), c.done);
        const int writes = test::countExchanges(*set, 'S', feature::kCmdWriteBlock) +
                           test::countExchanges(*set, 'S', feature::kCmdSetCalibration);
        if (c.stopped != S::No) {
            EXPECT_EQ(writes, 0);
            EXPECT_EQ(steps.size(), c.twist == Twist::NoBackup ? 1u : 0u);
            if (c.stopped == S::NoBackup) {
                EXPECT_EQ(o.why, c.twist == Twist::NoBackup ? "disk full" : "no backup was asked for");
            }
        } else {
            EXPECT_GT(writes, 0);
            EXPECT_EQ(steps, (std::vector<std::string>{"backup, 0 writes before", "keep"}));
        }
        if (c.twist == Twist::NotHeld) {
            EXPECT_EQ(o.notHeld->deadZone, DeadZone::ClutchBeginning);
        }
        if (c.twist == Twist::NotKept) {
            EXPECT_EQ(o.why, "not kept");
        }
        if (c.kind == K::Factory && c.done) {
            EXPECT_EQ(set->calibrationId(), 0);
        }
        session.close();
        clock.setAdvanceHook(nullptr);
    }
}

TEST(SessionSettingsRead, FailedReadsProceedAsFactoryKeepTheBlockAndAreTold) {
    VirtualClock clock;
    SimulatedBackend backend;
    auto set = backend.addPedalSet(SUPPORTED_VIDPID, "sim:/pedals0");
    PedalSession session({backend, clock, SUPPORTED_VIDPID, nullptr, nullptr, {}});
    ASSERT_EQ(session.connect().result, PedalSession::Connected::Yes);
    ASSERT_TRUE(session.readSettings());
    const CalibrationBlock before = session.block();
    ASSERT_EQ(before, SimulatedPedalSet::factoryCalibration());
    EXPECT_EQ(session.facts().firmwareText(), "Firmware: v1.05");

    set->setCalibrationId(1);
    SimulatedPedalSet::Faults faults;
    faults.failGetFeature = true;
    set->setFaults(faults);
    set->clearExchanges();
    const HidResult read = session.readSettings();
    EXPECT_EQ(test::commandTrace(*set), (std::vector<std::string>{"03 01", "04 0C", "get", "04 33", "get"}));
    EXPECT_FALSE(read);
    EXPECT_EQ(read.error(), EPIPE);
    EXPECT_EQ(session.block(), before);
    EXPECT_TRUE(session.settings().onFactoryCalibration);
    EXPECT_EQ(session.facts().firmwareText(), "Firmware: v0.00");
    EXPECT_EQ(session.facts().serialNumber(), "19-38-12345-678901-8");  // kept from the good read
    session.close();
}

TEST(SessionSettingsRead, NothingWithoutAFoundSet) {
    VirtualClock clock;
    SimulatedBackend backend;
    backend.addPedalSet(0x0BAD1209, "sim:/other-ids");
    PedalSession session({backend, clock, SUPPORTED_VIDPID, nullptr, nullptr, {}});
    EXPECT_EQ(session.connect().result, PedalSession::Connected::NotFound);
    EXPECT_TRUE(session.readSettings());
    EXPECT_TRUE(session.close());
    EXPECT_EQ(clock.totalSlept(), 0u);
}

}  // namespace
}  // namespace zentrove
