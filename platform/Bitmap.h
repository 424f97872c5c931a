#pragma once
// Decoding of uncompressed 24-bit BMP files (the program's own resources).
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/Raster.h"

namespace zentrove {

// Returns nothing for anything but a well-formed, uncompressed 24- or 32-bit BMP.
std::optional<Raster> decodeBmp(const std::uint8_t* data, std::size_t size);

}  // namespace zentrove
