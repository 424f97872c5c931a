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
    EXPECT_EQ(p.gameController()->featureReports, (std::vector<DeclaredReport>{{0xF2, 64}}));

    // Two feature reports, each as long as it is (hidraw's lengths, not Windows' longest one).
    const Bytes twoFeatures = {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x75, 0x08, 0x85, 0x03, 0x95, 0x07, 0xB1, 0x02,
                               0x85, 0xF2, 0x95, 0x3F, 0xB1, 0x02, 0x85, 0x03, 0x95, 0x01, 0xB1, 0x02, 0xC0};
    p = parseReportDescriptor(twoFeatures);
    EXPECT_EQ(p.gameController()->caps.FeatureReportByteLength, 64);
    EXPECT_EQ(p.gameController()->featureReports, (std::vector<DeclaredReport>{{0x03, 9}, {0xF2, 64}}));

    // Unnumbered joystick: 13 bits of data plus 3 of padding = 2 bytes, plus the id byte.
    const Bytes unnumbered = {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x75, 0x0D, 0x95, 0x01, 0x81, 0x02,
                              0x75, 0x03, 0x81, 0x03, 0x75, 0x01, 0x95, 0x05, 0x91, 0x02, 0xC0};
    p = parseReportDescriptor(unnumbered);
    ASSERT_TRUE(p.valid);
    EXPECT_EQ(p.gameController()->caps, (HidCaps{3, 2, 0}));
    EXPECT_FALSE(p.gameController()->numberedReports);
    EXPECT_TRUE(p.gameController()->featureReports.empty());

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

namespace zentrove {
namespace {

// A value's place found by asking a reader of it about reports with one bit set: the reader
// here reads `bits` bits from `bit` of report `id`'s data, as a HID parser would.
TEST(ReportDescriptor, ValuePlacesFoundByProbing) {
    struct Case {
        const char* name;
        std::size_t reportBytes;
        std::uint32_t bit, bits;  // where the reader reads; 0 bits: nowhere
        bool gap;                 // the reader also reads a bit two past the value
        std::optional<ValuePlace> expected;
    };
    const Case cases[] = {
        {"16 bits at byte 8 of the report", 64, 56, 16, false, ValuePlace{56, 16}},
        {"10 bits at bit 3", 8, 3, 10, false, ValuePlace{3, 10}},
        {"the report's last bits", 4, 16, 8, false, ValuePlace{16, 8}},
        {"not in the report", 8, 0, 0, false, std::nullopt},
        {"bits not together", 8, 8, 4, true, std::nullopt},
        {"a report of its id alone", 1, 0, 8, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        const auto place = probeValuePlace(c.reportBytes, 3, [&](const std::vector<std::uint8_t>& r) {
            ++asked;
            EXPECT_EQ(r.size(), c.reportBytes);
            if (r.empty() || r[0] != 3) return false;
            auto set = [&](std::uint32_t b) { return 1 + b / 8 < r.size() && (r[1 + b / 8] >> (b % 8) & 1) != 0; };
            for (std::uint32_t b = c.bit; b < c.bit + c.bits; ++b)
                if (set(b)) return true;
            return c.gap && set(c.bit + c.bits + 1);
        });
        ASSERT_EQ(place.has_value(), c.expected.has_value());
        if (place) {
            EXPECT_EQ(place->bit, c.expected->bit);
            EXPECT_EQ(place->bits, c.expected->bits);
        }
        if (c.reportBytes > 1 && !c.gap) {  // every data bit asked once (a gap ends the asking)
            EXPECT_EQ(asked, static_cast<int>((c.reportBytes - 1) * 8));
        }
    }
}

}  // namespace
}  // namespace zentrove
