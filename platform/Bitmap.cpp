/*
 * Decodes an uncompressed BMP held in memory into a top-down raster, checking the header and the
 * size of the pixel data before reading a pixel. The little-endian helpers assemble fields byte by
 * byte, so alignment and host byte order do not matter.
 */
#include "platform/Bitmap.h"

namespace zentrove {
namespace {

std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

std::optional<Raster> decodeBmp(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size < 54 || data[0] != 'B' || data[1] != 'M') return std::nullopt;
    const std::uint32_t offset = le32(data + 10);
    const std::uint32_t infoSize = le32(data + 14);
    if (infoSize < 40) return std::nullopt;
    const auto w = static_cast<std::int32_t>(le32(data + 18));
    const auto hRaw = static_cast<std::int32_t>(le32(data + 22));
    const std::uint16_t bpp = le16(data + 28);
    const std::uint32_t compression = le32(data + 30);
    if ((bpp != 24 && bpp != 32) || compression != 0) return std::nullopt;
    // Bounding the height first keeps its negation below from overflowing; a negative height marks
    // rows stored top-down.
    if (w <= 0 || hRaw == 0 || w > 16384 || hRaw > 16384 || hRaw < -16384) return std::nullopt;
    const bool bottomUp = hRaw > 0;
    const int h = bottomUp ? hRaw : -hRaw;
    const std::size_t bytesPerPixel = bpp / 8u;
    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes and a stride
    // of 16.
    const std::size_t stride = (static_cast<std::size_t>(w) * bytesPerPixel + 3) & ~std::size_t{3};
    // Dividing the remaining bytes by the stride avoids a product that could overflow.
    if (offset > size || (size - offset) / stride < static_cast<std::size_t>(h)) return std::nullopt;

    Raster out(w, h);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = data + offset + stride * static_cast<std::size_t>(bottomUp ? h - 1 - y : y);
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * bytesPerPixel;
            // Pixels are stored blue, green, red; a fourth byte is ignored.
            out.at(x, y) = rgb(p[2], p[1], p[0]);
        }
    }
    return out;
}

}  // namespace zentrove
