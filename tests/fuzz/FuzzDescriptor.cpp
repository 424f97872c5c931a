// Report descriptors as a device could send them: any bytes.
#include <cstddef>
#include <cstdint>

#include "platform/ReportDescriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const zentrove::ParsedDescriptor p = zentrove::parseReportDescriptor({data, size});
    for (const auto& c : p.collections) (void)c.isGameController();
    return 0;
}
