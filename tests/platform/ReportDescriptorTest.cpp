// The descriptor parser against recorded descriptors with the lengths Windows computed, and
// constructed cases for what those lack.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/ReportDescriptor.h"

namespace zentrove {
namespace {

struct Recorded {
    std::string name;
    unsigned long page = 0, usage = 0;
    HidCaps caps;
    std::vector<std::uint8_t> bytes;
};

std::vector<Recorded> loadRecorded() {
    std::vector<Recorded> out;
    for (const auto& entry : std::filesystem::directory_iterator(ZENTROVE_TEST_DATA "/hid-descriptors")) {
        if (entry.path().extension() != ".hid") continue;
        std::ifstream in(entry.path());
        Recorded r;
        r.name = entry.path().filename().string();
        std::string line;
        const std::regex tlc("usage page 0x([0-9A-Fa-f]+) usage 0x([0-9A-Fa-f]+)");
        const std::regex lengths("input=(\\d+) output=(\\d+) feature=(\\d+)");
        while (std::getline(in, line)) {
            std::smatch m;
            if (line.starts_with("#")) {
                if (std::regex_search(line, m, tlc)) {
                    r.page = std::stoul(m[1], nullptr, 16);
                    r.usage = std::stoul(m[2], nullptr, 16);
                }
                if (std::regex_search(line, m, lengths))
                    r.caps = {static_cast<std::uint16_t>(std::stoul(m[1])), static_cast<std::uint16_t>(std::stoul(m[2])),
                              static_cast<std::uint16_t>(std::stoul(m[3]))};
                continue;
            }
            std::istringstream hex(line);
            std::string byte;
            while (hex >> byte) r.bytes.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
        }
        out.push_back(r);
    }
    return out;
}

TEST(ReportDescriptor, RecordedDevicesGiveTheLengthsWindowsComputed) {
    const auto recorded = loadRecorded();
    ASSERT_GE(recorded.size(), 17u);
    for (const Recorded& r : recorded) {
        const ParsedDescriptor p = parseReportDescriptor(r.bytes);
        ASSERT_TRUE(p.valid) << r.name;
        const TopLevelCollection* found = nullptr;
        for (const auto& c : p.collections)
            if (c.usagePage == r.page && c.usage == r.usage) found = &c;
        ASSERT_NE(found, nullptr) << r.name;
        EXPECT_EQ(found->caps, r.caps) << r.name << " got " << found->caps.InputReportByteLength << "/"
                                       << found->caps.OutputReportByteLength << "/" << found->caps.FeatureReportByteLength;
        EXPECT_EQ(found->isGameController(), r.page == 1 && (r.usage == 4 || r.usage == 5)) << r.name;
    }
}

using Bytes = std::vector<std::uint8_t>;

TEST(ReportDescriptor, ConstructedCases) {
    // Feature-only game pad with report id 0xF2 of 63 bytes: input and output 0, feature 64.
    const Bytes featureOnly = {0x05, 0x01, 0x09, 0x05, 0xA1, 0x01, 0x85, 0xF2, 0x75, 0x08, 0x95, 0x3F,
                               0xB1, 0x02, 0xC0};
    ParsedDescriptor p = parseReportDescriptor(featureOnly);
    ASSERT_TRUE(p.valid);
    ASSERT_NE(p.gameController(), nullptr);
    EXPECT_EQ(p.gameController()->caps, (HidCaps{0, 0, 64}));
    EXPECT_TRUE(p.gameController()->numberedReports);

    // Unnumbered joystick: 13 bits of data plus 3 of padding = 2 bytes, plus the id byte.
    const Bytes unnumbered = {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x75, 0x0D, 0x95, 0x01, 0x81, 0x02,
                              0x75, 0x03, 0x81, 0x03, 0x75, 0x01, 0x95, 0x05, 0x91, 0x02, 0xC0};
    p = parseReportDescriptor(unnumbered);
    ASSERT_TRUE(p.valid);
    EXPECT_EQ(p.gameController()->caps, (HidCaps{3, 2, 0}));
    EXPECT_FALSE(p.gameController()->numberedReports);

    // Multi-axis controller with two input reports: the longer one counts.
    const Bytes twoReports = {0x05, 0x01, 0x09, 0x08, 0xA1, 0x01, 0x85, 0x01, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02,
                              0x85, 0x02, 0x95, 0x09, 0x81, 0x02, 0xC0};
    p = parseReportDescriptor(twoReports);
    EXPECT_EQ(p.gameController()->caps.InputReportByteLength, 10);

    // Push/pop restores the report size.
    const Bytes pushPop = {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x01, 0xA4, 0x75, 0x10,
                           0x81, 0x02, 0xB4, 0x81, 0x02, 0xC0};
    EXPECT_EQ(parseReportDescriptor(pushPop).gameController()->caps.InputReportByteLength, 4);

    // No input report, no collection.
    EXPECT_TRUE(parseReportDescriptor(Bytes{}).valid);
    EXPECT_EQ(parseReportDescriptor(Bytes{}).gameController(), nullptr);
}

TEST(ReportDescriptor, MalformedDescriptorsAreRefused) {
    const Bytes cases[] = {
        {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x75},              // truncated item
        {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x81, 0x02},        // unclosed collection
        {0xC0},                                                  // end without a collection
        {0xB4},                                                  // pop of an empty stack
        {0x85, 0x00},                                            // report id 0
        {0xFE, 0x10, 0x00, 0x01},                                // long item past the end
        {0x0C},                                                  // reserved item type
    };
    for (const Bytes& b : cases) EXPECT_FALSE(parseReportDescriptor(b).valid) << testing::PrintToString(b);
    Bytes deep;
    for (int i = 0; i < 40; ++i) deep.push_back(0xA4);  // push without end
    EXPECT_FALSE(parseReportDescriptor(deep).valid);
    // Huge counts saturate instead of overflowing.
    const Bytes huge = {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF,
                        0x81, 0x02, 0x81, 0x02, 0xC0};
    EXPECT_EQ(parseReportDescriptor(huge).gameController()->caps.InputReportByteLength, 65535);
}

}  // namespace
}  // namespace zentrove
