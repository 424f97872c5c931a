// The profiles page with names in Japanese, Chinese, Korean, Arabic, Hebrew, Hindi, with emoji
// and right to left with a number, drawn with the system's fonts (the test scripts install
// DejaVu, Liberation, Noto, Noto CJK and Noto Color Emoji): every character is drawn by a face
// that has it, and the frame is the reference drawing's, pixel for pixel. After a change that
// is meant to alter it, look at the frame the failure names and, if it is right, make it the
// reference: build/zentrove-frame scripts tests/data/frames/scripts.png (and docs/scripts.png).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/PngWriter.h"
#include "platform/Utf8.h"
#include "tools/SampleScreen.h"

namespace zentrove {
namespace {

// A PNG as our writer makes it (8-bit RGB, stored deflate blocks, no filters); empty when it is
// not one.
Raster readStoredPng(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    const std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto be32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]);
    };
    if (png.size() < 33) return {};
    const int w = static_cast<int>(be32(16)), h = static_cast<int>(be32(20));
    std::vector<std::uint8_t> raw;
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const std::size_t length = be32(at);
        if (std::string(png.begin() + static_cast<std::ptrdiff_t>(at + 4), png.begin() + static_cast<std::ptrdiff_t>(at + 8)) == "IDAT") {
            for (std::size_t b = at + 10; b + 5 <= at + 8 + length;) {
                const std::size_t n = png[b + 1] | png[b + 2] << 8;
                raw.insert(raw.end(), png.begin() + static_cast<std::ptrdiff_t>(b + 5), png.begin() + static_cast<std::ptrdiff_t>(b + 5 + n));
                if (png[b] & 1) break;
                b += 5 + n;
            }
        }
        at += 12 + length;
    }
    if (raw.size() != static_cast<std::size_t>(h) * (1 + 3 * static_cast<std::size_t>(w))) return {};
    Raster r(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = &raw[static_cast<std::size_t>(y) * (1 + 3 * static_cast<std::size_t>(w)) + 1 + 3 * static_cast<std::size_t>(x)];
            r.at(x, y) = rgb(p[0], p[1], p[2]);
        }
    return r;
}

TEST(ScriptsFrame, EveryNameIsDrawnByAFaceThatHasItsCharacters) {
    SampleScreen screen;
    ASSERT_TRUE(screen.setState("scripts"));
    const auto font = screen.fonts->create("Verdana", pointTenthsToPixels(90));
    ASSERT_NE(font, nullptr);
    std::vector<std::string> names{screen.in.panel.name.text};
    for (const ProfileRow& row : *screen.in.panel.profiles) names.push_back(row.name);
    for (const std::string& name : names)
        for (std::size_t i = 0; i < name.size();) {
            const char32_t c = nextCodePoint(name, i);
            // The variation selector asks for the emoji's colours; a face need not map it.
            if (c != 0xFE0F) {
                EXPECT_TRUE(font->hasGlyph(c)) << name << ": U+" << std::hex << static_cast<unsigned>(c);
            }
        }
}

TEST(ScriptsFrame, TheProfilesPageIsTheReferenceDrawing) {
    SampleScreen screen;
    ASSERT_TRUE(screen.setState("scripts"));
    const Raster& frame = screen.render();
    const Raster reference = readStoredPng(ZENTROVE_TEST_DATA "/frames/scripts.png");
    ASSERT_EQ(reference.width, frame.width);
    ASSERT_EQ(reference.height, frame.height);
    int differ = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (frame.at(x, y) != reference.at(x, y) && differ++ == 0) firstX = x, firstY = y;
    if (differ != 0) {
        const std::string drawn = (std::filesystem::temp_directory_path() / "zentrove-scripts-frame.png").string();
        writePng(frame, drawn);
        ADD_FAILURE() << differ << " pixels differ from the reference, the first at " << firstX << "," << firstY
                      << "; the frame drawn is " << drawn;
    }
}

}  // namespace
}  // namespace zentrove
