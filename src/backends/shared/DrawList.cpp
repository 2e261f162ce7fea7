/*
 * Works out which parts of the output must be painted again by comparing two frames' lists of
 * operations. ChangedRects skips the operations both lists share at their start and end, turns the
 * rest into clipped rectangles snapped to the grid, and passes them to Merge, which leaves a few
 * that do not overlap. Two measures of an operation are in play: Pixels decides whether operations
 * are equal, while the more generous Bounds decides what to repaint. Nothing is kept between
 * calls.
 */
#include "backends/shared/DrawList.h"

#include <algorithm>
#include <cmath>

std::uint8_t ChannelByte(float unit) {
    // Clamping comes first because a value beyond 0..255 would wrap in the byte. A unit of 0.5
    // gives 127.5, which rounds to 128.
    return static_cast<std::uint8_t>(std::lround(std::clamp(unit, 0.0f, 1.0f) * 255.0f));
}

namespace {
// More separate rectangles than this cost more in presents than they save in pixels.
constexpr std::size_t kMostRects = 8;
// Past this share of the output, one whole repaint is cheaper than the pieces.
constexpr double kWholeShare = 0.6;

// Widened before multiplying, so a large output cannot overflow an int.
long long Area(const PixelRect& r) { return static_cast<long long>(r.w) * r.h; }

// Joins rectangles that touch until none do, then, while there are too many, the pair
// whose union wastes least.
void Merge(std::vector<PixelRect>& rects) {
    // The scan starts over after each join, since the grown rectangle may now overlap one already
    // passed. Rectangles that merely share an edge are not joined.
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < rects.size() && !joined; ++i)
            for (std::size_t j = i + 1; j < rects.size() && !joined; ++j)
                if (Intersects(rects[i], rects[j])) {
                    rects[i] = Union(rects[i], rects[j]);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    joined = true;
                }
    }
    while (rects.size() > kMostRects) {
        std::size_t bestI = 0, bestJ = 1;
        // No two rectangles overlap by now, so waste is never negative and -1 can mean that no
        // pair has been chosen yet.
        long long bestWaste = -1;
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                long long waste = Area(Union(rects[i], rects[j])) - Area(rects[i]) - Area(rects[j]);
                if (bestWaste < 0 || waste < bestWaste) bestWaste = waste, bestI = i, bestJ = j;
            }
        rects[bestI] = Union(rects[bestI], rects[bestJ]);
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestJ));
        // The new union may cover part of a third rectangle, so the joining has to run again. The
        // inner call also brings the count down to the limit, which ends this loop.
        Merge(rects);
    }
}
}  // namespace

bool Intersects(const PixelRect& a, const PixelRect& b) {
    PixelRect ignored;
    return Intersection(a, b, ignored);
}

bool Intersection(const PixelRect& a, const PixelRect& b, PixelRect& out) {
    if (a.w <= 0 || a.h <= 0 || b.w <= 0 || b.h <= 0) return false;
    int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    int right = std::min(a.x + a.w, b.x + b.w), bottom = std::min(a.y + a.h, b.y + b.h);
    if (right <= left || bottom <= top) return false;
    out = {left, top, right - left, bottom - top};
    return true;
}

PixelRect Union(const PixelRect& a, const PixelRect& b) {
    if (a.w <= 0 || a.h <= 0) return b;
    if (b.w <= 0 || b.h <= 0) return a;
    int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    int right = std::max(a.x + a.w, b.x + b.w), bottom = std::max(a.y + a.h, b.y + b.h);
    return {left, top, right - left, bottom - top};
}

PixelRect DrawOp::Bounds() const {
    float w = std::fabs(target.w), h = std::fabs(target.h);
    int left = static_cast<int>(std::floor(target.x)) - 1, top = static_cast<int>(std::floor(target.y)) - 1;
    int right = static_cast<int>(std::ceil(target.x + w)) + 1, bottom = static_cast<int>(std::ceil(target.y + h)) + 1;
    return {left, top, right - left, bottom - top};
}

PixelRect DrawOp::Pixels() const {
    // Each edge is rounded by itself, so drawings that share an edge leave no seam. With x 10.4
    // and width 5.3 the edges go to 10 and 16, a width of 6, where rounding the width alone would
    // give 5. A very thin target can come out empty.
    float w = std::fabs(target.w), h = std::fabs(target.h);
    int left = static_cast<int>(std::lround(target.x)), top = static_cast<int>(std::lround(target.y));
    int right = static_cast<int>(std::lround(target.x + w)), bottom = static_cast<int>(std::lround(target.y + h));
    return {left, top, right - left, bottom - top};
}

bool operator==(const DrawOp& a, const DrawOp& b) {
    PixelRect pa = a.Pixels(), pb = b.Pixels();
    return a.texture == b.texture && a.flip == b.flip && a.colour.r == b.colour.r && a.colour.g == b.colour.g &&
           a.colour.b == b.colour.b && a.colour.a == b.colour.a && pa.x == pb.x && pa.y == pb.y && pa.w == pb.w && pa.h == pb.h &&
           (!a.texture || (a.source.x == b.source.x && a.source.y == b.source.y && a.source.w == b.source.w &&
                           a.source.h == b.source.h));
}

std::vector<PixelRect> ChangedRects(const DrawList& before, const DrawList& after, int grid) {
    PixelRect whole{0, 0, after.width, after.height};
    if (before.width != after.width || before.height != after.height) return {whole};
    const auto& a = before.ops;
    const auto& b = after.ops;
    // What both lists start and end with is painted alike; only the middle can differ.
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    // The tail may use only what the head left over, or an operation would be counted twice. Going
    // from [A] to [A, A], the head takes one, the tail none, and the added A is left as the
    // change.
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
    std::vector<PixelRect> rects;
    grid = std::max(grid, 1);
    auto add = [&](const DrawOp& op) {
        PixelRect clipped;
        if (!Intersection(op.Bounds(), whole, clipped)) return;
        // Snaps outward: with a grid of 8, a span from 13 to 23 becomes 8 to 24. Clipping first
        // keeps the coordinates from being negative, where integer division would round the wrong
        // way.
        int left = clipped.x / grid * grid, top = clipped.y / grid * grid;
        int right = (clipped.x + clipped.w + grid - 1) / grid * grid, bottom = (clipped.y + clipped.h + grid - 1) / grid * grid;
        rects.push_back({left, top, std::min(right, whole.w) - left, std::min(bottom, whole.h) - top});
    };
    std::size_t aMiddle = a.size() - head - tail, bMiddle = b.size() - head - tail;
    if (aMiddle == bMiddle) {
        // The same operations with some changed: where each was and where it is now.
        for (std::size_t i = head; i < head + aMiddle; ++i)
            if (!(a[i] == b[i])) add(a[i]), add(b[i]);
    } else {
        // With different counts the operations no longer pair up by index, so everything in both
        // middles is repainted.
        for (std::size_t i = head; i < head + aMiddle; ++i) add(a[i]);
        for (std::size_t i = head; i < head + bMiddle; ++i) add(b[i]);
    }
    // Has to come before the areas are summed, or overlapping parts would count twice towards the
    // share.
    Merge(rects);
    long long area = 0;
    for (const PixelRect& r : rects) area += Area(r);
    if (area > static_cast<long long>(kWholeShare * static_cast<double>(Area(whole)))) return {whole};
    return rects;
}

bool CoveredWhole(const DrawList& list) {
    const PixelRect whole{0, 0, list.width, list.height};
    // One drawing must cover the output alone; two halves do not count. Any alpha above zero is
    // enough, however faint. Pixels is used because the extra margin of Bounds would let a drawing
    // that falls just short pass.
    for (std::size_t i = 1; i < list.ops.size(); ++i) {
        PixelRect covered;
        if (list.ops[i].colour.a == 0 || !Intersection(list.ops[i].Pixels(), whole, covered)) continue;
        if (covered.x == 0 && covered.y == 0 && covered.w == whole.w && covered.h == whole.h) return true;
    }
    return false;
}
