/*
 * Builds a complete PNG in memory and then writes it out in one go. writePng lays out the
 * scanlines, wraps them as a zlib stream of stored blocks and passes header, data and end to
 * chunk, which frames each with put32 and crc32. An empty raster returns false before the path is
 * touched.
 */
#include "platform/PngWriter.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <vector>

namespace zentrove {
namespace {

// The value is inverted on entry and exit, so the result for one piece can be passed as `crc` to
// continue with the next.
std::uint32_t crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<std::uint8_t>(x >> s));
}

// The length counts `data` alone while the CRC covers the four type bytes too, hence the joined
// body.
void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, crc32(body.data(), body.size()));
}

}  // namespace

bool writePng(const Raster& r, const std::string& path) {
    if (r.empty()) return false;
    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(r.height) * (1 + 3 * static_cast<std::size_t>(r.width)));
    for (int y = 0; y < r.height; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < r.width; ++x) {
            const Color c = r.at(x, y);
            raw.push_back(static_cast<std::uint8_t>(redOf(c)));
            raw.push_back(static_cast<std::uint8_t>(greenOf(c)));
            raw.push_back(static_cast<std::uint8_t>(blueOf(c)));
        }
    }
    std::vector<std::uint8_t> z = {0x78, 0x01};
    // Adler-32 of the scanlines, filter bytes included. Reducing at each byte keeps both sums
    // below 65521, so each fits 16 bits of the trailer.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block's length field has 16 bits: 70000 bytes become blocks of 65535 and 4465, and
    // only the second carries the final flag.
    for (std::size_t off = 0; off < raw.size() || off == 0; off += 65535) {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - off);
        z.push_back(off + n >= raw.size() ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        // The length's complement must follow it. Both go low byte first, unlike put32's numbers.
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(off),
                 raw.begin() + static_cast<std::ptrdiff_t>(off + n));
        if (off + n >= raw.size()) break;
    }
    put32(z, (b << 16) | a);

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> ihdr;
    put32(ihdr, static_cast<std::uint32_t>(r.width));
    put32(ihdr, static_cast<std::uint32_t>(r.height));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(f);
}

}  // namespace zentrove
