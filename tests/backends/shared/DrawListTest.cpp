// Which parts of the screen a frame paints again: nothing when it shows what the last one
// showed, and where it differs, rectangles that cover every change.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "backends/shared/DrawList.h"

namespace {
void* const kArt = reinterpret_cast<void*>(0x1000);
void* const kOtherArt = reinterpret_cast<void*>(0x2000);

DrawOp Picture(float x, float y, float w, float h, void* texture = kArt) {
    return {texture, {0, 0, static_cast<int>(w), static_cast<int>(h)}, {x, y, w, h}};
}

// The screen the tests draw on: a full-screen backdrop, a button, a bar and a label.
DrawList Screen() {
    return {400, 800, {Picture(0, 0, 400, 800), Picture(100, 300, 200, 80), Picture(20, 40, 300, 20), Picture(150, 600, 100, 30)}};
}

bool Covers(const std::vector<PixelRect>& rects, const PixelRect& wanted) {
    // Every pixel of `wanted` inside the screen lies in some rectangle.
    for (int y = std::max(0, wanted.y); y < std::min(800, wanted.y + wanted.h); ++y)
        for (int x = std::max(0, wanted.x); x < std::min(400, wanted.x + wanted.w); ++x) {
            bool in = false;
            for (const PixelRect& r : rects) in = in || (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h);
            if (!in) return false;
        }
    return true;
}

long long Area(const std::vector<PixelRect>& rects) {
    long long area = 0;
    for (const PixelRect& r : rects) area += static_cast<long long>(r.w) * r.h;
    return area;
}
}  // namespace

TEST(ChangedRects, CoverWhatChangedAndLittleElse) {
    struct Case {
        const char* what;
        std::function<void(DrawList&)> change;
        std::vector<int> changedOps;  // in the list after the change (-1: the whole screen)
        long long mostArea;
    };
    const std::vector<Case> cases{
        {"nothing", [](DrawList&) {}, {}, 0},
        {"the bar shrinks", [](DrawList& l) { l.ops[2].target.w = 250; }, {2}, 40 * 320},
        {"the button pulses", [](DrawList& l) { l.ops[1].target = {104, 302, 192, 76}; }, {1}, 90 * 210},
        {"a label fades", [](DrawList& l) { l.ops[3].colour.a = 128; }, {3}, 40 * 110},
        {"a label shows another line", [](DrawList& l) { l.ops[3].texture = kOtherArt; }, {3}, 40 * 110},
        {"a popup appears over the button",
         [](DrawList& l) { l.ops.insert(l.ops.begin() + 2, Picture(120, 320, 40, 40)); }, {2}, 50 * 50},
        {"the button and the label change",
         [](DrawList& l) {
             l.ops[1].colour.g = 10;
             l.ops[3].target.x += 3;
         },
         {1, 3}, 90 * 210 + 40 * 110},
        {"the backdrop changes", [](DrawList& l) { l.ops[0].colour.r = 0; }, {-1}, 400 * 800},
    };
    for (const Case& c : cases) {
        DrawList before = Screen(), after = Screen();
        c.change(after);
        auto rects = ChangedRects(before, after, 4);
        if (c.changedOps.empty()) {
            EXPECT_TRUE(rects.empty()) << c.what;
            continue;
        }
        for (int i : c.changedOps) {
            PixelRect wanted = i < 0 ? PixelRect{0, 0, 400, 800} : after.ops[static_cast<std::size_t>(i)].Bounds();
            EXPECT_TRUE(Covers(rects, wanted)) << c.what;
        }
        // Where it was matters as much as where it is.
        if (c.changedOps == std::vector<int>{1}) {
            EXPECT_TRUE(Covers(rects, before.ops[1].Bounds())) << c.what;
        }
        EXPECT_LE(Area(rects), c.mostArea) << c.what;
        for (const PixelRect& r : rects) {
            EXPECT_EQ(r.x % 4, 0) << c.what;
            EXPECT_EQ(r.y % 4, 0) << c.what;
            EXPECT_TRUE(r.x + r.w == 400 || r.w % 4 == 0) << c.what;
            EXPECT_TRUE(r.y + r.h == 800 || r.h % 4 == 0) << c.what;
        }
    }
}

TEST(ChangedRects, ANewSizeOrChangesAllOverRepaintTheWholeScreen) {
    DrawList before = Screen(), resized = Screen();
    resized.width = 800;
    resized.height = 400;
    auto rects = ChangedRects(before, resized);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].w, 800);
    EXPECT_EQ(rects[0].h, 400);

    // Many scattered changes end in a handful of rectangles that still cover them all.
    DrawList many = Screen(), moved = Screen();
    for (int i = 0; i < 30; ++i) many.ops.push_back(Picture(static_cast<float>(i % 6) * 60, static_cast<float>(i / 6) * 150, 10, 10));
    moved = many;
    for (std::size_t i = 4; i < moved.ops.size(); ++i) moved.ops[i].target.x += 2;
    rects = ChangedRects(many, moved, 4);
    EXPECT_LE(rects.size(), 8u);
    for (std::size_t i = 4; i < moved.ops.size(); ++i) EXPECT_TRUE(Covers(rects, moved.ops[i].Bounds()));
}

TEST(PixelRects, MeetAndJoinOnlyWhereTheyCoverPixels) {
    struct Case {
        PixelRect a, b;
        bool meet;
        PixelRect both, joined;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, true, {5, 5, 5, 5}, {0, 0, 15, 15}},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, false, {}, {0, 0, 15, 10}},  // edges touch, no pixel shared
        {{0, 0, 10, 10}, {2, 2, 0, 4}, false, {}, {0, 0, 10, 10}},   // an empty one joins as nothing
        {{-4, -4, 8, 8}, {0, 0, 2, 2}, true, {0, 0, 2, 2}, {-4, -4, 8, 8}},
    };
    for (const Case& c : cases) {
        PixelRect out{-1, -1, -1, -1};
        EXPECT_EQ(Intersects(c.a, c.b), c.meet);
        EXPECT_EQ(Intersection(c.a, c.b, out), c.meet);
        if (c.meet) {
            EXPECT_TRUE(out.x == c.both.x && out.y == c.both.y && out.w == c.both.w && out.h == c.both.h);
        }
        PixelRect u = Union(c.a, c.b);
        EXPECT_TRUE(u.x == c.joined.x && u.y == c.joined.y && u.w == c.joined.w && u.h == c.joined.h)
            << u.x << "," << u.y << " " << u.w << "x" << u.h;
    }
}

// Frames are compared on whole output pixels: ops that differ by less than a pixel at every
// edge paint the same pixels and need no repaint; one edge crossing a pixel's half does.
TEST(ChangedRects, ChangesOfLessThanAPixelAreNotChanges) {
    DrawList before = Screen();
    DrawList after = Screen();
    after.ops[1].target = {100.3f, 299.6f, 200.1f, 80.2f};  // the button drifts a little
    after.ops[2].target.w = 300.4f;                        // the bar's end, short of half a pixel
    EXPECT_TRUE(after.ops[1] == before.ops[1]);
    EXPECT_TRUE(ChangedRects(before, after, 4).empty());

    after.ops[2].target.w = 299.4f;  // now its end is on the next pixel
    EXPECT_FALSE(after.ops[2] == before.ops[2]);
    auto rects = ChangedRects(before, after, 4);
    ASSERT_FALSE(rects.empty());
    EXPECT_TRUE(Covers(rects, before.ops[2].Bounds()));

    // The pixels are rounded edge by edge, so a picture sliding by thirds of a pixel keeps its
    // width and moves a pixel at a time.
    DrawOp sliding = Picture(10, 0, 50, 20);
    sliding.target.x = 10.34f;
    EXPECT_EQ(sliding.Pixels().x, 10);
    EXPECT_EQ(sliding.Pixels().w, 50);
    sliding.target.x = 10.67f;
    EXPECT_EQ(sliding.Pixels().x, 11);
    EXPECT_EQ(sliding.Pixels().w, 50);
}


// A frame is all there to see unless something over the backdrop covers the whole screen.
TEST(CoveredWhole, AFrameIsCoveredByAnythingOverTheWholeScreenThatShows) {
    struct Case {
        const char* what;
        DrawOp over;
        bool covered;
    };
    const DrawOp shown{nullptr, {}, {0, 0, 400, 800}, {0, 0, 0, 10}};
    DrawOp clear = shown;
    clear.colour.a = 0;
    const std::vector<Case> cases = {
        {"a fader, barely shown", shown, true},
        {"a fader, all clear", clear, false},
        {"a shade far past the edges", {nullptr, {}, {-1800, -1600, 4000, 4000}, {0, 0, 0, 128}}, true},
        {"a panel short of one edge", {nullptr, {}, {0, 0, 400, 799}, {0, 0, 0, 255}}, false},
    };
    EXPECT_FALSE(CoveredWhole(Screen())) << "the backdrop itself covers nothing";
    for (const Case& c : cases) {
        DrawList frame = Screen();
        frame.ops.push_back(c.over);
        EXPECT_EQ(CoveredWhole(frame), c.covered) << c.what;
    }
}
