#pragma once
// Where a rendered line of text goes on the output, the same for every back end's text:
// shrunk to fit its width, aligned at its anchor, on whole pixels (crisp, and a repaint of
// part of it matches the whole), with a soft shadow under light text so that it reads on
// the bright art beneath it.
#include <vector>

#include "backends/shared/DrawSources.h"

// The line's picture (width x height pixels, white glyphs to be tinted), rendered at
// `pixels`, as drawing operations added to `out`.
void PlaceTextLine(void* picture, int width, int height, int pixels, Color colour, const TextPlacement& where,
                   std::vector<DrawOp>& out);

// The largest pixel size a line is rendered at.
inline constexpr int kMaxTextPixels = 512;
