#pragma once
// Writes a raster as an RGB PNG (stored, uncompressed deflate blocks: no library needed).
#include <string>

#include "platform/Raster.h"

namespace zentrove {

bool writePng(const Raster& raster, const std::string& path);

}  // namespace zentrove
