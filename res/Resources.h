#pragma once
// Artwork compiled into the binary (see res/make_art.py and cmake/EmbedResource.cmake).
#include <cstddef>
#include <cstdint>

namespace zentrove::res {

extern const std::uint8_t bannerBmp[];  // resource 129, 850 x 55
extern const std::size_t bannerBmpSize;
extern const std::uint8_t logoBmp[];    // resource 136, 210 x 180
extern const std::size_t logoBmpSize;
extern const std::uint8_t iconBmp[];    // resource 128, the window icon
extern const std::size_t iconBmpSize;

}  // namespace zentrove::res
