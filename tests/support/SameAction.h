#pragma once
// One action on the set done by the window and by the command that does the same, each on a set
// of its own, for comparing what each sends: connect and read, apply with its echo, the return
// to the factory calibration; each ends with the close.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/Commands.h"
#include "support/CommandRig.h"
#include "support/ExchangeRecord.h"
#include "support/TestSupport.h"

namespace zentrove::test {

enum class SetAction { ConnectAndRead, Apply, FactoryReset };

// The window, over `hid` (the fixture's simulated backend when null): connected and its settings
// read, the action, closed. An apply drags the clutch's beginning handle first; `edited` gets
// what it wrote.
inline std::vector<std::string> windowDoes(SetAction action, DialogFixture& f, HidBackend* hid,
                                           SimulatedPedalSet& set, PedalSettings& edited) {
    set.clearExchanges();
    EXPECT_TRUE(f.connect(hid));
    if (action == SetAction::Apply) {
        f.drag(290, 287, 290, 200);
        f.window.mouseMove(100, 100, false);
        f.window.runFor(20);
        edited = f.editor().settings().values;
        f.click(test::kApplyButton.x, test::kApplyButton.y);
        EXPECT_NE(f.applyTime(), 0u);
    } else if (action == SetAction::FactoryReset) {
        f.click(test::kFactoryButton.x, test::kFactoryButton.y);
        EXPECT_EQ(set.calibrationId(), 0);
    }
    EXPECT_TRUE(f.window.boxes().empty());
    f.window.close();
    return exchangeRecord(set);
}

// The command for the same action (info, import of `edited`, reset) over `hid`, with its files
// in `files`.
inline std::vector<std::string> commandDoes(SetAction action, HidBackend& hid, Clock& clock, SimulatedPedalSet& set,
                                            const PedalSettings& edited, CommandFolders& files) {
    std::vector<std::string> args{"info"};
    if (action == SetAction::Apply) {
        SettingsFile file;
        file.settings = edited;
        std::ofstream((files.dir / "edited.json").string()) << formatSettingsFile(file);
        args = {"import", (files.dir / "edited.json").string()};
    } else if (action == SetAction::FactoryReset) {
        args = {"reset"};
    }
    set.clearExchanges();
    EXPECT_EQ(files.run(hid, clock, args), 0) << files.err.str();
    return exchangeRecord(set);
}

}  // namespace zentrove::test
