#pragma once
// The exchanges a simulated set saw, a line each: its kind (S set feature, G get feature,
// O output), then the whole report in hex ("S F2 09 12 04 0C ..."). What tests compare of two
// programs' exchanges, byte for byte.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "simulator/SimulatedPedalSet.h"

namespace zentrove::test {

inline std::vector<std::string> exchangeRecord(const SimulatedPedalSet& set) {
    std::vector<std::string> record;
    for (const auto& e : set.exchanges()) {
        std::string line(1, e.kind);
        char hex[4];
        for (std::uint8_t b : e.bytes) {
            std::snprintf(hex, sizeof hex, " %02X", b);
            line += hex;
        }
        record.push_back(line);
    }
    return record;
}

}  // namespace zentrove::test
