/*
 * Walks a descriptor item by item and adds up the bits of each report id, from which the report
 * lengths of a top-level collection follow. parseReportDescriptor() takes items from
 * nextHidItem(); global items set state that later main items use, and a collection is appended
 * when its outermost level closes. Check valid before using the result, since collections closed
 * before an error stay in it. probeValuePlace() works apart from this and finds a field by trial.
 */
#include "platform/ReportDescriptor.h"

#include <algorithm>
#include <map>

namespace zentrove {
namespace {

constexpr std::size_t kMaxStack = 32;
constexpr std::uint64_t kMaxBitsPerReport = 8ull * 65535;  // beyond this a length cannot be expressed

// Persists from item to item, across top-level collections too; push and pop save and restore it
// whole.
struct Globals {
    std::uint32_t usagePage = 0;
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;
};

struct Collecting {
    TopLevelCollection tlc;
    // Bits per report id, per kind (0 input, 1 output, 2 feature).
    std::map<std::uint32_t, std::uint64_t> bits[3];
};

std::uint16_t lengthOf(const std::map<std::uint32_t, std::uint64_t>& reports) {
    std::uint64_t best = 0;
    // Adds the id byte and rounds up: 12 bits give (12 + 15) / 8 = 3 bytes. A report at
    // kMaxBitsPerReport comes to 65536, hence the cut to 65535 below.
    for (const auto& [id, bits] : reports) best = std::max(best, (bits + 8 + 7) / 8);
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(best, 65535));
}

}  // namespace

// The size decides the sign: 0xFF in one byte is -1, in two bytes 255.
std::int32_t HidItem::signedValue() const {
    switch (size) {
        case 1: return static_cast<std::int8_t>(value);
        case 2: return static_cast<std::int16_t>(value);
        default: return static_cast<std::int32_t>(value);
    }
}

ItemStep nextHidItem(std::span<const std::uint8_t> d, std::size_t& i, HidItem& item) {
    while (i < d.size()) {
        const std::uint8_t prefix = d[i];
        if (prefix == 0xFE) {  // long item: skipped
            // The byte after the prefix counts the long item's data, which follows a three-byte
            // header.
            if (i + 2 >= d.size() || i + 3 + d[i + 1] > d.size()) return ItemStep::Malformed;
            i += 3 + d[i + 1];
            continue;
        }
        // The prefix holds size, type and tag from the low bits up: 0x75 means one data byte, type
        // 1, tag 7.
        const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        if (i + 1 + size > d.size()) return ItemStep::Malformed;  // truncated item
        item.value = 0;
        for (std::size_t k = 0; k < size; ++k) item.value |= static_cast<std::uint32_t>(d[i + 1 + k]) << (8 * k);
        item.size = size;
        item.type = (prefix >> 2) & 3;
        item.tag = prefix >> 4;
        i += 1 + size;
        return item.type == 3 ? ItemStep::Malformed : ItemStep::Item;
    }
    return ItemStep::End;
}

// The pointer leads into collections, so it is good only while this object lives and the vector is
// unchanged.
const TopLevelCollection* ParsedDescriptor::gameController() const {
    for (const TopLevelCollection& c : collections)
        if (c.isGameController()) return &c;
    return nullptr;
}

ParsedDescriptor parseReportDescriptor(std::span<const std::uint8_t> d) {
    ParsedDescriptor out;
    Globals g;
    std::vector<Globals> stack;
    std::vector<std::uint32_t> usages;  // local usages since the last main item
    int depth = 0;
    Collecting current;
    bool inTlc = false;

    std::size_t i = 0;
    HidItem item;
    while (true) {
        const ItemStep step = nextHidItem(d, i, item);
        if (step == ItemStep::Malformed) return out;
        if (step == ItemStep::End) break;
        const int type = item.type;
        const int tag = item.tag;
        const std::uint32_t v = item.value;

        if (type == 0) {  // main
            if (tag == 0x8 || tag == 0x9 || tag == 0xB) {
                if (inTlc) {
                    const int kind = tag == 0x8 ? 0 : tag == 0x9 ? 1 : 2;
                    std::uint64_t& bits = current.bits[kind][g.reportId];
                    // Fields of one id add up even with other ids between them. The product needs
                    // 64 bits: two 32-bit factors plus the capped sum still fit without wrapping.
                    bits = std::min(kMaxBitsPerReport, bits + static_cast<std::uint64_t>(g.reportSize) * g.reportCount);
                    if (g.reportId != 0) current.tlc.numberedReports = true;
                }
            } else if (tag == 0xA) {  // collection
                // Nested collections only change the depth; their fields count towards the
                // outermost one.
                if (depth == 0) {
                    current = Collecting{};
                    const std::uint32_t u = usages.empty() ? 0 : usages.front();
                    current.tlc.usage = static_cast<std::uint16_t>(u & 0xFFFF);
                    // A usage of 0x00010005 carries page 1 and usage 5 itself; a plain 5 takes the
                    // page in force here.
                    current.tlc.usagePage = static_cast<std::uint16_t>(u > 0xFFFF ? u >> 16 : g.usagePage);
                    inTlc = true;
                }
                ++depth;
            } else if (tag == 0xC) {  // end collection
                if (depth == 0) return out;
                if (--depth == 0) {
                    current.tlc.caps = {lengthOf(current.bits[0]), lengthOf(current.bits[1]), lengthOf(current.bits[2])};
                    for (const auto& [id, bits] : current.bits[2])
                        current.tlc.featureReports.push_back({static_cast<std::uint8_t>(id), lengthOf({{id, bits}})});
                    out.collections.push_back(current.tlc);
                    inTlc = false;
                }
            }
            // Local usages apply to one main item; left in place, a field's usage would be taken
            // for that of a later collection.
            usages.clear();
        } else if (type == 1) {  // global
            switch (tag) {
                case 0x0: g.usagePage = v; break;
                case 0x7: g.reportSize = v; break;
                case 0x8:
                    if (v == 0 || v > 255) return out;  // report ids are 1..255
                    g.reportId = v;
                    break;
                case 0x9: g.reportCount = v; break;
                case 0xA:
                    if (stack.size() >= kMaxStack) return out;
                    stack.push_back(g);
                    break;
                case 0xB:
                    if (stack.empty()) return out;
                    g = stack.back();
                    stack.pop_back();
                    break;
                default: break;
            }
        } else if (type == 2) {  // local
            // A usage of 1 or 2 bytes lies on the current usage page; 4 bytes carry their page.
            if (tag == 0x0) usages.push_back(v);
        }
    }
    if (depth != 0) return out;
    out.valid = true;
    return out;
}

std::optional<ValuePlace> probeValuePlace(std::size_t reportBytes, std::uint8_t reportId,
                                          const std::function<bool(const std::vector<std::uint8_t>& report)>& nonZero) {
    if (reportBytes < 2) return std::nullopt;
    std::vector<std::uint8_t> report(reportBytes, 0);
    report[0] = reportId;
    std::optional<ValuePlace> place;
    std::uint32_t last = 0;
    const auto dataBits = static_cast<std::uint32_t>((reportBytes - 1) * 8);
    for (std::uint32_t bit = 0; bit < dataBits; ++bit) {
        std::uint8_t& byte = report[1 + bit / 8];
        // One bit is set at a time and cleared after the call, so a true answer can be put down to
        // this bit alone.
        byte = static_cast<std::uint8_t>(1u << (bit % 8));
        const bool reaches = nonZero(report);
        byte = 0;
        if (!reaches) continue;
        if (!place) place = ValuePlace{bit, 0};
        else if (bit != last + 1) return std::nullopt;
        last = bit;
    }
    // If bits 8 to 19 reach the value, the place is bit 8 with 19 - 8 + 1 = 12 bits.
    if (place) place->bits = last - place->bit + 1;
    return place;
}

}  // namespace zentrove
