/*
 * Turns distance functions into pixels. Fill, Glow and Stroke reduce a shape to a coverage value
 * per pixel and a test that rules out distant blocks; the rows are then shared among threads and
 * blended onto what earlier calls left, so the order of calls is the order of layers. Shapes and
 * shades may run on several threads at once and must not change shared state. The shape builders
 * return closures that own copies of their inputs, so shapes nest freely and outlive their
 * arguments. Bytes converts the finished float pixels to 8-bit channels.
 */
#include "backends/shared/Picture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "backends/shared/PaintWorkers.h"

namespace {
float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
Vec2 Abs(Vec2 v) { return {std::fabs(v.x), std::fabs(v.y)}; }
float Radians(float degrees) { return degrees * std::numbers::pi_v<float> / 180.0f; }

// Projects p onto the line through a and b, and clamps the position to the segment, so beyond an
// end the distance is to that end. The tiny floor keeps a segment of no length from dividing by
// zero; it then acts as the point a.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 pa = p - a, ba = b - a;
    float h = Clamp01(Dot(pa, ba) / std::max(Dot(ba, ba), 1e-12f));
    return (pa - ba * h).Length();
}
}  // namespace

Rgba Rgba::Lit(float amount) const {
    Rgba towards = amount >= 0 ? Rgba{1, 1, 1, a} : Rgba{0, 0, 0, a};
    return Mix(*this, towards, std::fabs(amount));
}

Rgba Rgba::Hex(std::uint32_t rgb, float alpha) {
    return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
            static_cast<float>(rgb & 0xff) / 255.0f, alpha};
}

// t is not clamped here, so a value outside 0..1 runs past either colour; the shades below clamp
// it first.
Rgba Mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Sizes below 1 become 1, so scale_ is never zero. Each initialiser uses the members before it, so
// their declaration order matters. A 200 by 100 picture gets scale_ 50 and half_ {2, 1}, and
// starts fully transparent.
Picture::Picture(int width, int height)
    : width_(std::max(1, width)), height_(std::max(1, height)),
      scale_(static_cast<float>(std::min(width_, height_)) * 0.5f),
      half_{static_cast<float>(width_) * 0.5f / scale_, static_cast<float>(height_) * 0.5f / scale_},
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), Rgba{0, 0, 0, 0}) {}

template <class Coverage, class Reaches>
void Picture::Paint(const Coverage& coverage, const Reaches& reaches, const Shade& shade) {
    // Each pixel depends on itself alone, so the rows are shared out among the painters.
    paint_workers::ForRows(height_, width_,
                           [&](int firstRow, int endRow) { PaintRows(coverage, reaches, shade, firstRow, endRow); });
}

template <class Coverage, class Reaches>
void Picture::PaintRows(const Coverage& coverage, const Reaches& reaches, const Shade& shade, int firstRow, int endRow) {
    // Most of a picture lies far from most of its shapes (a letter, a gem, a gloss): each block
    // of pixels is asked about once at its middle, and painted pixel by pixel only if reached.
    constexpr int kBlock = 8;
    // Blocks are counted from the band's first row, so their grid shifts with the bands. That does
    // not alter the result as long as the reach test never rejects a block holding a covered
    // pixel.
    for (int top = firstRow; top < endRow; top += kBlock) {
        const int bottom = std::min(top + kBlock, endRow);
        for (int left = 0; left < width_; left += kBlock) {
            const int right = std::min(left + kBlock, width_);
            const Vec2 middle{static_cast<float>(left + right) * 0.5f / scale_ - half_.x,
                              half_.y - static_cast<float>(top + bottom) * 0.5f / scale_};
            // Half the block's diagonal, which takes in every pixel centre: a full 8 by 8 block at
            // 50 pixels per unit has a radius of about 0.113 units.
            const float radius = std::hypot(static_cast<float>(right - left), static_cast<float>(bottom - top)) * 0.5f / scale_;
            if (!reaches(middle, radius)) continue;
            for (int y = top; y < bottom; ++y) {
                for (int x = left; x < right; ++x) {
                    // Sampled at the pixel's centre, with rows running down while units run up:
                    // pixel (0, 0) of a 200 by 100 picture is at (-1.99, 0.99).
                    Vec2 u{(static_cast<float>(x) + 0.5f) / scale_ - half_.x, half_.y - (static_cast<float>(y) + 0.5f) / scale_};
                    float cover = coverage(u);
                    if (cover <= 0) continue;
                    Rgba src = shade(u);
                    float sa = Clamp01(src.a * cover);
                    if (sa <= 0) continue;
                    Rgba& dst = pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
                    // Source-over for straight alpha: colours are weighted by their alphas, then
                    // divided by the total. Half-opaque over half-opaque gives da 0.25 and outA
                    // 0.75. The check on sa above keeps outA from being zero.
                    float da = dst.a * (1 - sa);
                    float outA = sa + da;
                    dst = {(src.r * sa + dst.r * da) / outA, (src.g * sa + dst.g * da) / outA, (src.b * sa + dst.b * da) / outA,
                           outA};
                }
            }
        }
    }
}

// Coverage falls from 1 to 0 between half a pixel inside the edge and half a pixel outside; an
// edge through the pixel's centre gives 0.5.
void Picture::Fill(const Shape& shape, const Shade& shade) {
    float s = scale_;
    // A block is passed over only if it lies a pixel beyond where the coverage ends (the
    // distances are rounded floats).
    Paint([&](Vec2 u) { return Clamp01(0.5f - shape(u) * s); },
          [&](Vec2 middle, float radius) { return !((shape(middle) - radius) * s >= 1.5f); }, shade);
}

void Picture::Fill(const Shape& shape, Rgba colour) {
    Fill(shape, [colour](Vec2) { return colour; });
}

void Picture::Glow(const Shape& shape, float spread, Rgba colour) {
    const float margin = 1 / scale_;  // a pixel, as for Fill
    Paint(
        [&](Vec2 u) {
            // The fade is squared, so it drops quickly near the shape: with a spread of 0.2, a
            // point 0.1 away gets t = 0.5 and a coverage of 0.25.
            float d = shape(u);
            if (d <= 0) return 1.0f;
            float t = 1 - d / spread;
            return t > 0 ? t * t : 0.0f;
        },
        [&](Vec2 middle, float radius) { return !(shape(middle) - radius >= spread + margin); }, [colour](Vec2) { return colour; });
}

// The line straddles the edge, half its width on each side. Holding the shape by reference is
// enough because Fill returns only once painting is done.
void Picture::Stroke(const Shape& shape, float width, Rgba colour) {
    Fill([&shape, width](Vec2 u) { return std::fabs(shape(u)) - width * 0.5f; }, colour);
}

std::vector<std::uint8_t> Picture::Bytes() const {
    std::vector<std::uint8_t> bytes(pixels_.size() * 4);
    // Rounded half away from zero, as lround does, without a call for every channel (the
    // backdrop alone has some 300,000): the fraction of a float from 0 to 255 is exact.
    auto byte = [](float v) {
        const float x = Clamp01(v) * 255.0f;
        // Zero leaves here, and so does a NaN, which must not reach the conversion to int.
        if (!(x > 0)) return std::uint8_t{0};
        const int whole = static_cast<int>(x);
        // For example 0.5 becomes 127.5 and rounds to 128, while 1 gives exactly 255 with no
        // fraction, so the byte cannot overflow.
        return static_cast<std::uint8_t>(whole + (x - static_cast<float>(whole) >= 0.5f ? 1 : 0));
    };
    std::uint8_t* out = bytes.data();
    for (const Rgba& p : pixels_) {
        out[0] = byte(p.r);
        out[1] = byte(p.g);
        out[2] = byte(p.b);
        out[3] = byte(p.a);
        out += 4;
    }
    return bytes;
}

namespace shapes {
Shape Circle(Vec2 centre, float radius) {
    return [=](Vec2 p) { return (p - centre).Length() - radius; };
}

Shape Ellipse(Vec2 centre, Vec2 radii) {
    // Close enough to a true distance near the edge, which is all the smoothing needs.
    return [=](Vec2 p) {
        // Scaling by the smaller radius keeps the value from changing faster than the point moves,
        // which block skipping relies on. Both radii must be non-zero.
        Vec2 q = p - centre;
        Vec2 n{q.x / radii.x, q.y / radii.y};
        return (n.Length() - 1) * std::min(radii.x, radii.y);
    };
}

Shape Box(Vec2 centre, Vec2 half, float cornerRadius) {
    return [=](Vec2 p) {
        // The corner radius is capped at the shorter half side. Distance is taken to a box shrunk
        // by r and then r is subtracted, which rounds the corners: for half {1, 0.5}, r 0.2 and a
        // point 1.5 to the right, 0.7 - 0.2 = 0.5.
        float r = std::min({cornerRadius, half.x, half.y});
        Vec2 q = Abs(p - centre) - half + Vec2{r, r};
        Vec2 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
        return outside.Length() + std::min(std::max(q.x, q.y), 0.0f) - r;
    };
}

Shape Capsule(Vec2 a, Vec2 b, float radius) {
    return [=](Vec2 p) { return SegmentDistance(p, a, b) - radius; };
}

Shape Polygon(std::vector<Vec2> v) {
    return [v = std::move(v)](Vec2 p) {
        // Works in squared distances until the end. At least one point is needed, since v[0] is
        // read at once.
        float d = Dot(p - v[0], p - v[0]);
        float sign = 1;
        for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
            Vec2 e = v[j] - v[i];
            Vec2 w = p - v[i];
            Vec2 b = w - e * Clamp01(Dot(w, e) / Dot(e, e));
            d = std::min(d, Dot(b, b));
            // Counts the edges crossed to the right of p, flipping the sign at each, so concave
            // outlines work too. One end of the height range is inclusive and the other exclusive,
            // so a corner level with p is not counted twice.
            bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
        }
        return sign * std::sqrt(d);
    };
}

Shape RegularPolygon(Vec2 centre, float radius, int sides, float rotationDegrees) {
    std::vector<Vec2> points;
    for (int i = 0; i < sides; ++i) {
        // The extra 90 degrees puts the first corner at the top; four sides without rotation make
        // a diamond. sides must be at least 1.
        float a = Radians(rotationDegrees + 90.0f + 360.0f * static_cast<float>(i) / static_cast<float>(sides));
        points.push_back(centre + Vec2{std::cos(a), std::sin(a)} * radius);
    }
    return Polygon(std::move(points));
}

Shape Star(Vec2 centre, float outer, float inner, int count, float rotationDegrees) {
    std::vector<Vec2> points;
    for (int i = 0; i < count * 2; ++i) {
        // Outer and inner points alternate, starting with an outer one at the top: a count of 5
        // makes ten points, 36 degrees apart.
        float a = Radians(rotationDegrees + 90.0f + 180.0f * static_cast<float>(i) / static_cast<float>(count));
        points.push_back(centre + Vec2{std::cos(a), std::sin(a)} * (i % 2 == 0 ? outer : inner));
    }
    return Polygon(std::move(points));
}

Shape Heart(Vec2 centre, float size) {
    return [=](Vec2 p) {
        // Works on a heart of size 1 with its tip at the origin, folded onto its right half. Above
        // the diagonal x + y = 1 the edge is a lobe's circle; below it, the nearer of the notch at
        // (0, 1) and the straight side x = y.
        Vec2 q = (p - centre) / size + Vec2{0, 0.55f};
        q.x = std::fabs(q.x);
        float d;
        if (q.y + q.x > 1.0f) {
            d = (q - Vec2{0.25f, 0.75f}).Length() - std::sqrt(2.0f) / 4.0f;
        } else {
            float m = 0.5f * std::max(q.x + q.y, 0.0f);
            float d1 = Dot(q - Vec2{0, 1}, q - Vec2{0, 1});
            float d2 = Dot(q - Vec2{m, m}, q - Vec2{m, m});
            d = std::sqrt(std::min(d1, d2)) * (q.x - q.y > 0 ? 1.0f : -1.0f);
        }
        // Back to units, undoing the division by size.
        return d * size;
    };
}

Shape Arc(Vec2 centre, float radius, float thickness, float startDegrees, float sweepDegrees) {
    float start = Radians(startDegrees), sweep = Radians(sweepDegrees);
    Vec2 a = centre + Vec2{std::cos(start), std::sin(start)} * radius;
    Vec2 b = centre + Vec2{std::cos(start + sweep), std::sin(start + sweep)} * radius;
    return [=](Vec2 p) {
        Vec2 q = p - centre;
        float angle = std::atan2(q.y, q.x) - start;
        float turn = 2 * std::numbers::pi_v<float>;
        // fmod keeps the sign of its input, hence the second pass to land in 0..turn. With a start
        // of 350 degrees, a point at 5 gives -345, then 15, inside a sweep of 20.
        angle = std::fmod(std::fmod(angle, turn) + turn, turn);
        if (angle <= sweep) return std::fabs(q.Length() - radius) - thickness * 0.5f;
        // Outside the sweep the nearer end point counts, which gives the arc round ends.
        return std::min((p - a).Length(), (p - b).Length()) - thickness * 0.5f;
    };
}

Shape Union(Shape a, Shape b) {
    return [=](Vec2 p) { return std::min(a(p), b(p)); };
}
Shape Intersect(Shape a, Shape b) {
    return [=](Vec2 p) { return std::max(a(p), b(p)); };
}
// Negating b swaps its inside and outside, so this is a intersected with everything outside b.
Shape Subtract(Shape a, Shape b) {
    return [=](Vec2 p) { return std::max(a(p), -b(p)); };
}
Shape Grow(Shape a, float amount) {
    return [=](Vec2 p) { return a(p) - amount; };
}
Shape Move(Shape a, Vec2 offset) {
    return [=](Vec2 p) { return a(p - offset); };
}
}  // namespace shapes

// With topY 1 and bottomY -1, a point at y 0.5 is a quarter of the way to bottom. The two heights
// must differ.
Shade Vertical(Rgba top, Rgba bottom, float topY, float bottomY) {
    return [=](Vec2 p) { return Mix(top, bottom, Clamp01((topY - p.y) / (topY - bottomY))); };
}

Shade Radial(Rgba inner, Rgba outer, Vec2 centre, float radius) {
    return [=](Vec2 p) { return Mix(inner, outer, Clamp01((p - centre).Length() / radius)); };
}
