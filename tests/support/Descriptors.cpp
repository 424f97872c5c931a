#include "support/Descriptors.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zentrove::test {

std::vector<std::uint8_t> pedalSetDescriptor(bool numbered, std::uint8_t featureLength) {
    std::vector<std::uint8_t> d;
    // (pushed byte by byte: GCC 12 warns falsely about insert() of a list here)
    auto append = [&](std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) d.push_back(b);
    };
    append({0x05, 0x01, 0x09, 0x04, 0xA1, 0x01,  // Generic Desktop, Joystick
            0x06, 0x00, 0xFF, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08});
    auto report = [&](std::uint8_t id, std::uint8_t usage, std::uint8_t main, std::uint8_t length) {
        if (numbered) append({0x85, id});
        append({0x95, static_cast<std::uint8_t>(length - 1), 0x09, usage, main, 0x02});
    };
    // Input: the bytes before the pedals and from byte 14 on vendor-defined; the pedals (gas,
    // clutch, brake at bytes 8-13, as the program reads them) as X, Y and Z of 0..65535.
    if (numbered) append({0x85, 0x01});
    append({0x95, 0x07, 0x09, 0x01, 0x81, 0x02,
            0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x09, 0x32, 0x27, 0xFF, 0xFF, 0x00, 0x00, 0x75, 0x10, 0x95, 0x03, 0x81, 0x02,
            0x06, 0x00, 0xFF, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x32, 0x09, 0x01, 0x81, 0x02});
    report(0x01, 0x02, 0x91, 64);  // output: the id the settings echo carries
    report(0xF2, 0x03, 0xB1, featureLength);  // feature
    append({0xC0});
    return d;
}

std::vector<std::uint8_t> vendorInterfaceDescriptor() {
    return {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00,
            0x75, 0x08, 0x95, 0x3F, 0x09, 0x02, 0xB1, 0x02, 0xC0};
}

std::vector<std::uint8_t> recordedDescriptor(const std::string& name) {
    std::ifstream in(std::string(ZENTROVE_TEST_DATA) + "/hid-descriptors/" + name + ".hid");
    if (!in) throw std::runtime_error("no recorded descriptor " + name);
    std::vector<std::uint8_t> bytes;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        unsigned v = 0;
        while (words >> std::hex >> v) bytes.push_back(static_cast<std::uint8_t>(v));
    }
    return bytes;
}

}  // namespace zentrove::test
