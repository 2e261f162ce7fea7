// What the page is asked to paint: each drawing on the whole pixels that frames are compared
// by, so that a part painted again matches the frame painted whole.
#include <gtest/gtest.h>

#include <vector>

#include "backends/web/WebCanvas.h"

TEST(WebCanvas, SendsThePageTheWholePixelsFramesAreComparedBy) {
    DrawList list{100, 100, {}};
    // A picture between pixels, and a plain rectangle a neighbour's repaint would meet.
    list.ops.push_back({reinterpret_cast<void*>(std::intptr_t{3}), {0, 0, 8, 8}, {10.4f, 20.6f, 30.2f, 40.7f}});
    list.ops.push_back({nullptr, {}, {0.5f, 1.49f, 9.99f, 2.51f}, {20, 16, 48, 255}});
    std::vector<float> packed;
    WebCanvas::PackOps(list, packed);
    ASSERT_EQ(packed.size(), list.ops.size() * WebCanvas::kOpFloats);
    for (std::size_t i = 0; i < list.ops.size(); ++i) {
        const float* target = &packed[i * WebCanvas::kOpFloats + 5];
        PixelRect pixels = list.ops[i].Pixels();
        EXPECT_EQ(target[0], static_cast<float>(pixels.x)) << "op " << i;
        EXPECT_EQ(target[1], static_cast<float>(pixels.y)) << "op " << i;
        EXPECT_EQ(target[2], static_cast<float>(pixels.w)) << "op " << i;
        EXPECT_EQ(target[3], static_cast<float>(pixels.h)) << "op " << i;
    }
    EXPECT_EQ(packed[0], 3.0f) << "the picture's number";
    EXPECT_EQ(packed[WebCanvas::kOpFloats], 0.0f) << "a plain rectangle has none";
}
