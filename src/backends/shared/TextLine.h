#pragma once
// Where a rendered line of text goes on the output, the same for every back end's text:
// shrunk to fit its width, aligned at its anchor, on whole pixels (crisp, and a repaint of
// part of it matches the whole), with a soft shadow under light text so that it reads on
// the bright art beneath it.
#include <vector>

#include "backends/shared/DrawSources.h"

// One picture of a line's text (white glyphs to be tinted) and where it lies in the line's
// own box, in pixels from its top left.
struct TextPiece {
    void* picture = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
};

// The line's picture (width x height pixels, white glyphs to be tinted), rendered at
// `pixels`, as drawing operations added to `out`.
void PlaceTextLine(void* picture, int width, int height, int pixels, Color colour, const TextPlacement& where,
                   std::vector<DrawOp>& out);
// The same for a line made of pieces inside a box of width x height pixels: every piece's
// shadow first, then every piece.
void PlaceTextPieces(const std::vector<TextPiece>& pieces, int width, int height, int pixels, Color colour,
                     const TextPlacement& where, std::vector<DrawOp>& out);

// The largest pixel size a line is rendered at.
inline constexpr int kMaxTextPixels = 512;
