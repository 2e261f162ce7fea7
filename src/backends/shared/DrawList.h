#pragma once
// A frame as a list of drawing operations, built every frame from the scene and compared
// with the last one: an equal list means nothing on screen has changed, and where they
// differ only the rectangles of the operations that differ need painting again.
//
// The types are the back ends' common ground: a picture is an opaque handle that only the
// back end that made it knows how to paint (an SDL texture, a canvas image).
#include <cstdint>
#include <vector>

#include "engine/Math.h"

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
};
struct PixelRectF {
    float x = 0, y = 0, w = 0, h = 0;
};
struct Rgba8 {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
};
// A colour channel of 0..1 (clamped) as a byte, rounded to the nearest.
std::uint8_t ChannelByte(float unit);
inline Rgba8 ToRgba8(Color c) { return {ChannelByte(c.r), ChannelByte(c.g), ChannelByte(c.b), ChannelByte(c.a)}; }
// Mirrorings of a picture, combined as bits.
enum DrawFlip : int { kFlipNone = 0, kFlipHorizontal = 1, kFlipVertical = 2 };

struct DrawOp {
    void* texture = nullptr;  // the back end's picture; null: a plain rectangle in the colour
    PixelRect source{};       // the part of the picture; unused for a rectangle
    PixelRectF target{};      // output pixels
    Rgba8 colour{255, 255, 255, 255};
    int flip = kFlipNone;

    // The output pixels it covers: each edge of its target on the nearest pixel edge. This is
    // what is painted and what frames are compared by, so a change of less than a pixel (a
    // bar running down, slow motion) is neither painted nor presented until it shows.
    PixelRect Pixels() const;
    // The output pixels it may touch: its target grown to whole pixels, with one more all
    // round for the smoothing of a scaled picture.
    PixelRect Bounds() const;
};
// Equal when they paint the same pixels the same way (targets compared as Pixels()).
bool operator==(const DrawOp& a, const DrawOp& b);

struct DrawList {
    int width = 0, height = 0;  // output pixels
    std::vector<DrawOp> ops;    // in painting order, over the backdrop colour
};

// True when a drawing over the first (the backdrop) covers the whole output, as a fader or a
// shade does: the frame's content is not all there to see.
bool CoveredWhole(const DrawList& list);

// The rectangles (inside the output, apart, at most a handful) that must be painted again
// to turn `before` into `after` on screen: none when they are equal, the whole output when
// its size changed or when the changes cover most of it. Their edges lie on a grid of this
// many pixels (the backdrop's blocks), so that a part painted again matches the whole.
std::vector<PixelRect> ChangedRects(const DrawList& before, const DrawList& after, int grid = 1);

// Rectangle arithmetic for the rectangles above; an empty rectangle meets nothing.
bool Intersects(const PixelRect& a, const PixelRect& b);
// The part both cover; false (and `out` unchanged) when they do not meet.
bool Intersection(const PixelRect& a, const PixelRect& b, PixelRect& out);
PixelRect Union(const PixelRect& a, const PixelRect& b);
