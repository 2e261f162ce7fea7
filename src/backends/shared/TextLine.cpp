/*
 * Turns a rendered line into drawing operations, with the single-picture form passed on as one
 * piece. The box is shrunk, aligned and rounded first, then each piece is mapped into it.
 * Operations are appended in painting order, shadows before glyphs.
 */
#include "backends/shared/TextLine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

void PlaceTextLine(void* picture, int width, int height, int pixels, Color colour, const TextPlacement& where,
                   std::vector<DrawOp>& out) {
    PlaceTextPieces({{picture, 0, 0, width, height}}, width, height, pixels, colour, where, out);
}

void PlaceTextPieces(const std::vector<TextPiece>& pieces, int width, int height, int pixels, Color colour,
                     const TextPlacement& where, std::vector<DrawOp>& out) {
    float w = static_cast<float>(width), h = static_cast<float>(height);
    // Both sides shrink alike: a 400 x 40 line with a maxWidth of 200 becomes 200 x 20. A maxWidth
    // of zero or less means no limit.
    if (where.maxWidth > 0 && w > where.maxWidth) {
        float shrink = where.maxWidth / w;
        w *= shrink;
        h *= shrink;
    }
    float left = where.align == TextLabel::Align::Left    ? where.anchor.x
                 : where.align == TextLabel::Align::Right ? where.anchor.x - w
                                                          : where.anchor.x - w * 0.5f;
    PixelRectF dst{std::round(left), std::round(where.anchor.y - h * 0.5f), std::round(w), std::round(h)};
    // A piece's edges scale with the box; the box's own edges stay exact.
    auto edge = [](int at, int whole, float start, float size) {
        // The far edge is returned directly, free of division error, which also keeps a zero
        // `whole` from dividing when `at` is not negative.
        return at >= whole ? start + size : start + size * static_cast<float>(at) / static_cast<float>(whole);
    };
    auto target = [&](const TextPiece& piece, float down) {
        // Sizes come from the difference of two edges, so pieces that touch in the source share
        // the same edge here, without gap or overlap.
        float x0 = edge(piece.x, width, dst.x, dst.w), x1 = edge(piece.x + piece.width, width, dst.x, dst.w);
        float y0 = edge(piece.y, height, dst.y, dst.h), y1 = edge(piece.y + piece.height, height, dst.y, dst.h);
        return PixelRectF{x0, y0 + down, x1 - x0, y1 - y0};
    };
    float luminance = 0.3f * colour.r + 0.59f * colour.g + 0.11f * colour.b;
    if (luminance > 0.5f) {
        // The drop grows with the text but is at least one pixel: 48 pixels give 2.88, rounded to
        // 3.
        float down = std::round(std::max(1.0f, static_cast<float>(pixels) * 0.06f));
        Rgba8 shade{20, 10, 40, ChannelByte(colour.a * 0.45f)};
        for (const TextPiece& piece : pieces)
            out.push_back({piece.picture, {0, 0, piece.width, piece.height}, target(piece, down), shade, kFlipNone});
    }
    Rgba8 tint = ToRgba8(colour);
    // A separate pass, so that no piece's shadow darkens a neighbour's glyphs.
    for (const TextPiece& piece : pieces)
        out.push_back({piece.picture, {0, 0, piece.width, piece.height}, target(piece, 0), tint, kFlipNone});
}
