#include "backends/shared/TextLine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

void PlaceTextLine(void* picture, int width, int height, int pixels, Color colour, const TextPlacement& where,
                   std::vector<DrawOp>& out) {
    float w = static_cast<float>(width), h = static_cast<float>(height);
    if (where.maxWidth > 0 && w > where.maxWidth) {
        float shrink = where.maxWidth / w;
        w *= shrink;
        h *= shrink;
    }
    float left = where.align == TextLabel::Align::Left    ? where.anchor.x
                 : where.align == TextLabel::Align::Right ? where.anchor.x - w
                                                          : where.anchor.x - w * 0.5f;
    PixelRectF dst{std::round(left), std::round(where.anchor.y - h * 0.5f), std::round(w), std::round(h)};
    float luminance = 0.3f * colour.r + 0.59f * colour.g + 0.11f * colour.b;
    PixelRect whole{0, 0, width, height};
    if (luminance > 0.5f) {
        PixelRectF shadow = dst;
        shadow.y += std::round(std::max(1.0f, static_cast<float>(pixels) * 0.06f));
        out.push_back({picture, whole, shadow, {20, 10, 40, Byte(colour.a * 0.45f)}, kFlipNone});
    }
    out.push_back({picture, whole, dst, {Byte(colour.r), Byte(colour.g), Byte(colour.b), Byte(colour.a)}, kFlipNone});
}
