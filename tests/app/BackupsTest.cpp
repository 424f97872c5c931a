// Backups of a set's calibration: the file form, what is refused, the atomic write and the
// newest 50 kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/files/Backups.h"
#include "platform/AtomicFile.h"
#include "simulator/SimulatedPedalSet.h"

namespace zentrove {
namespace {

// The fixture shared by the tests: a complete record around the simulator's factory calibration.
// Tests change the time and the block's first byte to tell one backup from another.
CalibrationBackup sample() {
    CalibrationBackup b;
    b.time = "2026-12-16T01:23:45Z";
    b.serial = "19-38-12345-678901-8";
    b.firmware = "1.05";
    b.calibrationId = 1;
    b.manufacturing = 0x22;
    b.block = SimulatedPedalSet::factoryCalibration();
    return b;
}

// Gives a test its own folder path, named after the seed and the running test, so it must be
// created inside a test body, where current_test_info() is not null. It only removes: once before,
// for leftovers of an aborted run, and once after. Creating the folder is left to the code under
// test.
struct TempFolder {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("zentrove-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                  "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempFolder() { std::filesystem::remove_all(path); }
    ~TempFolder() { std::filesystem::remove_all(path); }
};

TEST(Backups, TheFileFormRoundTripsAndRefusesWhatIsNotABackup) {
    const CalibrationBackup b = sample();
    const std::string text = formatBackup(b);
    EXPECT_EQ(text.substr(0, 18), "zentrove-backup 2\n");
    std::string error;
    ASSERT_EQ(parseBackup(text, error), b) << error;

    // Runs from the block line to the end of the text, so offset 6 in it, just past "block ", is
    // the first hex digit.
    const std::string block = text.substr(text.find("block "));
    struct Case {
        std::string text, reason;
    };
    // Each text is the good one with a single fault, except the first two, which are no backup at
    // all. The replace lengths are exact: 27 is "serial " (7) plus the 20-character serial, which
    // leaves the name with an empty value.
    const Case cases[] = {
        {"", "first line"},
        {"{\"deadZones\": []}\n", "first line"},                                   // foreign
        {text.substr(0, text.find("block")), "'block'"},                          // truncated
        {text.substr(0, text.find("checksum") - 10), "49 bytes"},                 // cut in the block
        {std::string(text).replace(text.find("calibration-id 1"), 16, "calibration-id 7"), "calibration-id"},
        {std::string(text).replace(text.find("0x22"), 4, "0xZ2"), "manufacturing"},
        {std::string(text).replace(text.find(block) + 6, 2, "G0"), "49 bytes"},
        {std::string(text).replace(text.find("serial "), 27, "serial "), "'serial'"},
    };
    for (const Case& c : cases) {
        // Cleared so that a reason left by the previous case cannot satisfy this one.
        error.clear();
        EXPECT_FALSE(parseBackup(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(Backups, SavedAtomicallyNewestFirstAndTheNewest50Kept) {
    TempFolder dir;
    const std::string folder = backupFolder(dir.path.string(), "S/N: 19-38-12345-678901-8");
    EXPECT_EQ(folder, dir.path.string() + "/zentrove/backups/19-38-12345-678901-8");
    EXPECT_EQ(serialName(""), "unknown");
    EXPECT_EQ(serialName("S/N: ../../x"), "x");  // a name, never a path
    std::string error;
    CalibrationBackup b = sample();
    // The first 50 saves share one time, so they must neither overwrite each other nor lose their
    // order; the last three are 01:24:00 to 01:24:02. Byte 0 carries the save's number for the
    // check below.
    for (int i = 0; i < 53; ++i) {
        b.block.bytes[0] = static_cast<std::uint8_t>(i);
        b.time = i < 50 ? "2026-12-16T01:23:45Z" : "2026-12-16T01:24:0" + std::to_string(i - 50) + "Z";
        ASSERT_TRUE(saveBackup(folder, b, error)) << error;
    }
    const std::vector<std::string> saved = listBackups(folder);
    ASSERT_EQ(saved.size(), 50u);
    for (std::size_t i = 0; i < saved.size(); ++i) {
        std::ifstream in(saved[i]);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto back = parseBackup(text, error);
        ASSERT_TRUE(back) << saved[i];
        // saved[0] holds 52 and saved[49] holds 3, so saves 0, 1 and 2 were removed.
        EXPECT_EQ(back->block.bytes[0], 52 - i) << saved[i];  // newest first; the three oldest gone
    }
    for (const auto& e : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(e.path().extension(), ".txt") << e.path();  // no temporary left behind

    // A folder that cannot be made: a reason, and nothing written.
    std::ofstream(dir.path / "file") << "x";
    // "file" is a regular file, so it cannot serve as a parent folder.
    EXPECT_FALSE(writeFileAtomically((dir.path / "file" / "a.txt").string(), "content", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(saveBackup((dir.path / "file").string(), b, error));
}

// What is kept follows the order of writing, never the times written in the files: neither
// backups written while the clock ran ahead nor files planted with a later time push out the
// backups written after them, and such a time is flagged.
TEST(Backups, TimesFromTheFuturePushOutNothingWrittenAfterThem) {
    TempFolder dir;
    const std::string folder = (dir.path / "b").string();
    std::string error;
    CalibrationBackup b = sample();
    for (int i = 0; i < 50; ++i) {  // written while the clock ran a year ahead
        b.block.bytes[0] = static_cast<std::uint8_t>(i);
        b.time = "2099-12-16T01:23:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "Z";
        ASSERT_TRUE(saveBackup(folder, b, error)) << error;
    }
    for (int i = 0; i < 50; ++i) {  // planted, in the names of before the order was kept
        b.block.bytes[0] = static_cast<std::uint8_t>(100 + i);
        b.time = "2098-01-01T00:00:00Z";
        std::ofstream(folder + "/calibration-20980101T000000Z-" + std::to_string(i) + ".txt") << formatBackup(b);
    }
    b.time = utcNow();
    for (int i = 0; i < 3; ++i) {  // three imports now
        b.block.bytes[0] = static_cast<std::uint8_t>(200 + i);
        ASSERT_TRUE(saveBackup(folder, b, error)) << error;
    }
    const std::vector<BackupFile> kept = scanBackups(folder);
    ASSERT_EQ(kept.size(), 50u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(kept[static_cast<std::size_t>(i)].backup);
        EXPECT_EQ(kept[static_cast<std::size_t>(i)].backup->block.bytes[0], 202 - i);  // last written first
        EXPECT_FALSE(kept[static_cast<std::size_t>(i)].future);
    }
    // The rest: the 47 written last of those the clock put ahead, flagged; the planted ones went first.
    for (std::size_t i = 3; i < kept.size(); ++i) {
        ASSERT_TRUE(kept[i].backup);
        EXPECT_EQ(kept[i].backup->block.bytes[0], 52 - i) << kept[i].path;
        EXPECT_TRUE(kept[i].future);
    }
}

// Files that only look like backups by their names, with the highest places in the order of
// writing: the order goes on from the real ones, and none of them is deleted for them.
TEST(Backups, NamesOfTheLastPlacesInTheOrderPushOutNothing) {
    TempFolder dir;
    const std::string folder = (dir.path / "b").string();
    std::filesystem::create_directories(folder);
    for (int i = 0; i < 50; ++i)
        std::ofstream(folder + "/calibration-20270101T000000Z-w99999999" + std::to_string(i % 10) + ".txt") << "junk";
    std::string error;
    CalibrationBackup b = sample();
    b.time = utcNow();
    for (int i = 0; i < 4; ++i) {
        b.block.bytes[0] = static_cast<std::uint8_t>(i);
        ASSERT_TRUE(saveBackup(folder, b, error, 3)) << error;
    }
    std::vector<int> real;
    for (const BackupFile& f : scanBackups(folder))
        if (f.backup) real.push_back(f.backup->block.bytes[0]);
    EXPECT_EQ(real, (std::vector<int>{3, 2, 1}));  // the newest three, last written first
    EXPECT_EQ(scanBackups(folder).size(), 13u);    // and the ten unreadable names left alone
}

}  // namespace
}  // namespace zentrove
