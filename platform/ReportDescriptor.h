#pragma once
// Parsing of HID report descriptors into top-level collections and the three report lengths
// that HidP_GetCaps gives for each: for every report kind the longest report over all report
// ids, counting 8 bits for the id byte even when reports are unnumbered, rounded up to whole
// bytes; 0 when the collection has no report of that kind.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/HidDevice.h"

namespace zentrove {

struct TopLevelCollection {
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    HidCaps caps;
    bool numberedReports = false;  // the collection's reports carry a report id
    // Each feature report by its id, as long as hidraw moves it (the id byte counted).
    std::vector<DeclaredReport> featureReports;

    // Joystick, game pad or multi-axis controller on the Generic Desktop page.
    bool isGameController() const {
        return usagePage == 0x01 && (usage == 0x04 || usage == 0x05 || usage == 0x08);
    }
};

struct ParsedDescriptor {
    bool valid = false;  // false: malformed (truncated item, unbalanced collections, ...)
    std::vector<TopLevelCollection> collections;

    // The first game controller collection, or null.
    const TopLevelCollection* gameController() const;
};

ParsedDescriptor parseReportDescriptor(std::span<const std::uint8_t> descriptor);

// One short item of a report descriptor: its type (0 main, 1 global, 2 local), tag and data.
struct HidItem {
    int type = 0;
    int tag = 0;
    std::size_t size = 0;  // data bytes: 0, 1, 2 or 4
    std::uint32_t value = 0;
    // The data as a signed number of its size, as a logical or physical minimum is read.
    std::int32_t signedValue() const;
};
enum class ItemStep { Item, End, Malformed };
// Reads the item at `pos` and moves past it; long items are skipped. Malformed: truncated, or
// of the reserved type.
ItemStep nextHidItem(std::span<const std::uint8_t> descriptor, std::size_t& pos, HidItem& item);

// Where one value lies in a report whose layout is known only through a function that reads the
// value out of a report (Windows' HidP_GetUsageValue): `nonZero` is asked of reports of
// `reportBytes` bytes, the id byte first, with one data bit set each; the first bit and the bits
// of the value in the report's data (after the id byte). Empty when no bit reaches it, or the
// bits that do are not contiguous.
struct ValuePlace {
    std::uint32_t bit = 0, bits = 0;
};
std::optional<ValuePlace> probeValuePlace(std::size_t reportBytes, std::uint8_t reportId,
                                          const std::function<bool(const std::vector<std::uint8_t>& report)>& nonZero);

}  // namespace zentrove
