/*
 * Decodes the bitmaps built into the program and checks their dimensions and two logo pixels, then
 * feeds the decoder damaged copies of the banner, which it must refuse with an empty result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/Bitmap.h"
#include "res/Resources.h"

namespace zentrove {

TEST(Bitmap, EmbeddedArtworkHasItsSizes) {
    const auto banner = decodeBmp(res::bannerBmp, res::bannerBmpSize);
    const auto logo = decodeBmp(res::logoBmp, res::logoBmpSize);
    const auto icon = decodeBmp(res::iconBmp, res::iconBmpSize);
    ASSERT_TRUE(banner && logo && icon);
    EXPECT_EQ(banner->width, 850);
    EXPECT_EQ(banner->height, 55);
    EXPECT_EQ(logo->width, 210);
    EXPECT_EQ(logo->height, 180);
    EXPECT_EQ(logo->at(0, 0), rgb(0, 0, 0));           // white on black
    EXPECT_EQ(logo->at(105, 90), rgb(255, 255, 255));  // the monogram's centre
}

TEST(Bitmap, RejectsTruncatedAndUnsupportedFiles) {
    std::vector<std::uint8_t> bmp(res::bannerBmp, res::bannerBmp + res::bannerBmpSize);
    EXPECT_FALSE(decodeBmp(bmp.data(), bmp.size() - 100));  // pixel rows cut off
    EXPECT_FALSE(decodeBmp(bmp.data(), 20));
    // Offset 28 holds the low byte of the BMP header's bit count. It is changed last, so the
    // refusals above are due to length alone.
    bmp[28] = 8;  // 8 bits per pixel
    EXPECT_FALSE(decodeBmp(bmp.data(), bmp.size()));
    EXPECT_FALSE(decodeBmp(nullptr, 0));
}

}  // namespace zentrove
