// Report descriptors as a device could send them: any bytes.
#include <cstddef>
#include <cstdint>

#include "doctor/KernelMapping.h"
#include "platform/ReportDescriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const zentrove::ParsedDescriptor p = zentrove::parseReportDescriptor({data, size});
    for (const auto& c : p.collections) (void)c.isGameController();
    // The doctor's model of the kernel's mapping reads the same bytes.
    const zentrove::KernelMapping m = zentrove::predictKernelMapping({data, size});
    for (const auto& a : m.axes) (void)m.axis(a.code);
    return 0;
}
