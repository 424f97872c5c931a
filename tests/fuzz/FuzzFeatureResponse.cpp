// Feature responses of any content: texts, serial numbers, block chunks and the derivation.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "pedalset/DeviceInfo.h"
#include "pedalset/SettingsRead.h"

// Cuts the input into report-sized pieces that all feed the same facts and block, so each
// derivation also meets blocks only partly filled by earlier pieces.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentrove;
    SetFacts facts;
    CalibrationBlock block;
    while (size > 0) {
        // Zeroed anew for each piece, so a short last one ends in zeros, not in the previous
        // report's bytes.
        feature::Report r{};
        const std::size_t n = std::min(size, r.size());
        std::memcpy(r.data(), data, n);
        data += n;
        size -= n;
        const ResponseInfo info = parseFeatureResponse(r);
        facts.take(info);
        info.copyChunkInto(block);
        float factoryScale;
        // Any bit pattern can arrive here, so the derivation must also keep its range for a NaN,
        // infinite or negative scale.
        std::memcpy(&factoryScale, &r[feature::kFactoryBrakeScale], sizeof factoryScale);
        const DerivedSettings d = deriveSettings(block, factoryScale);
        for (const DeadZone z : kAllDeadZones)
            if (d.deadZones[z] < 0 || d.deadZones[z] > 65535) __builtin_trap();
    }
    // The screen has 80 characters for each.
    if (facts.firmwareText().size() >= 80 || facts.serialText().size() >= 80) __builtin_trap();
    return 0;
}
