#include "backends/shared/Picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {
// The channel values that decide a rounding: each half step between two bytes, the floats
// either side of it, the ends, and what lies past them.
std::vector<float> RoundingCases() {
    std::vector<float> values{0.0f, 1.0f, -0.25f, 1.5f, 1e-9f};
    for (int k = 0; k < 255; ++k) {
        const float half = (static_cast<float>(k) + 0.5f) / 255.0f;
        values.push_back(half);
        values.push_back(std::nextafter(half, 0.0f));
        values.push_back(std::nextafter(half, 1.0f));
        values.push_back(static_cast<float>(k) / 255.0f);
    }
    return values;
}
}  // namespace

// Each pixel of a row one pixel high gets its own value (the shade is asked at the pixel's
// centre), painted opaque so that the colour reaches the pixel unchanged.
TEST(Picture, EveryChannelIsRoundedToTheNearestByteHalvesAwayFromZero) {
    const std::vector<float> values = RoundingCases();
    const int width = static_cast<int>(values.size());
    Picture picture(width, 1);
    auto valueAt = [&](Vec2 u) { return values[static_cast<std::size_t>(std::lround((u.x + static_cast<float>(width) - 1) / 2))]; };
    picture.Fill([](Vec2) { return -100.0f; }, [&](Vec2 u) {
        const float v = valueAt(u);
        return Rgba{v, v, v, 1};
    });
    const std::vector<std::uint8_t> colours = picture.Bytes();
    Picture alphas(width, 1);
    alphas.Fill([](Vec2) { return -100.0f; }, [&](Vec2 u) { return Rgba{0, 0, 0, valueAt(u)}; });
    const std::vector<std::uint8_t> coverage = alphas.Bytes();

    for (int x = 0; x < width; ++x) {
        const float v = values[static_cast<std::size_t>(x)];
        const auto expected = static_cast<int>(std::lround(std::fmin(1.0f, std::fmax(0.0f, v)) * 255.0f));
        const auto at = static_cast<std::size_t>(x) * 4;
        EXPECT_EQ(colours[at], expected) << "red of " << v;
        EXPECT_EQ(colours[at + 2], expected) << "blue of " << v;
        if (v > 0) {
            EXPECT_EQ(coverage[at + 3], expected) << "alpha of " << v;
        } else {
            EXPECT_EQ(coverage[at + 3], 0) << "nothing is painted where nothing covers";
        }
    }
}
