#pragma once
// A picture painted by our own code: anti-aliased shapes given as signed distance functions,
// composited one over another into straight-alpha RGBA. Every piece of the game's art is
// painted this way at the exact pixel size it is drawn at, so it stays crisp on any screen.
//
// Shapes live in "unit" space: the origin at the picture's centre, y up, and one unit being
// half the shorter side of the picture. A square picture spans -1..1 both ways; a wide one
// spans -aspect..aspect across.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Math.h"

struct Rgba {
    float r = 1, g = 1, b = 1, a = 1;
    Rgba WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    // Mixed towards white (amount > 0) or black (amount < 0).
    Rgba Lit(float amount) const;
    static Rgba Hex(std::uint32_t rgb, float alpha = 1);
};
Rgba Mix(Rgba a, Rgba b, float t);

// Signed distance in units: negative inside. It never changes faster than the point it is
// asked at moves (true distances, and their unions, intersections, growths and moves, are so):
// a shape far from a block of pixels at the block's middle is far from all of them.
using Shape = std::function<float(Vec2)>;
// Colour at a point in units.
using Shade = std::function<Rgba(Vec2)>;

class Picture {
public:
    Picture(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Half extents of the picture in units (1 along the shorter side).
    Vec2 HalfSize() const { return half_; }
    float PixelsPerUnit() const { return scale_; }

    // Paints the inside of the shape; its edge is smoothed over about one pixel.
    void Fill(const Shape& shape, const Shade& shade);
    void Fill(const Shape& shape, Rgba colour);
    // A soft shadow or glow: full strength inside, fading out over `spread` units.
    void Glow(const Shape& shape, float spread, Rgba colour);
    // A line of `width` units along the shape's edge.
    void Stroke(const Shape& shape, float width, Rgba colour);

    // Bytes R, G, B, A per pixel, rows top to bottom.
    std::vector<std::uint8_t> Bytes() const;

private:
    // `reaches(centre, radius)` is false where no point within `radius` units of `centre` can
    // be covered: blocks of pixels so far from the shape are passed over whole.
    template <class Coverage, class Reaches>
    void Paint(const Coverage& coverage, const Reaches& reaches, const Shade& shade);
    template <class Coverage, class Reaches>
    void PaintRows(const Coverage& coverage, const Reaches& reaches, const Shade& shade, int firstRow, int endRow);

    int width_, height_;
    float scale_;
    Vec2 half_;
    std::vector<Rgba> pixels_;
};

// Shapes, all in units.
namespace shapes {
Shape Circle(Vec2 centre, float radius);
Shape Ellipse(Vec2 centre, Vec2 radii);
Shape Box(Vec2 centre, Vec2 half, float cornerRadius = 0);
Shape Capsule(Vec2 a, Vec2 b, float radius);
Shape Polygon(std::vector<Vec2> points);
Shape RegularPolygon(Vec2 centre, float radius, int sides, float rotationDegrees = 0);
Shape Star(Vec2 centre, float outer, float inner, int points, float rotationDegrees = 0);
// About 1.2 × size wide and 1.1 × size tall, centred: the tip at y − 0.55 × size.
Shape Heart(Vec2 centre, float size);
// A ring arc from startDegrees, counter-clockwise over sweepDegrees.
Shape Arc(Vec2 centre, float radius, float thickness, float startDegrees, float sweepDegrees);

Shape Union(Shape a, Shape b);
Shape Intersect(Shape a, Shape b);
Shape Subtract(Shape a, Shape b);
// Grows (positive) or shrinks (negative) a shape by this many units; rounds its corners.
Shape Grow(Shape a, float amount);
Shape Move(Shape a, Vec2 offset);
}  // namespace shapes

// Shades.
Shade Vertical(Rgba top, Rgba bottom, float topY, float bottomY);
Shade Radial(Rgba inner, Rgba outer, Vec2 centre, float radius);
