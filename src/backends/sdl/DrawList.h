#pragma once
// A frame as a list of drawing operations, built every frame from the scene and compared
// with the last one: an equal list means nothing on screen has changed, and where they
// differ only the rectangles of the operations that differ need painting again.
#include <SDL.h>

#include <cstdint>
#include <vector>

struct DrawOp {
    SDL_Texture* texture = nullptr;  // null: a plain rectangle in the colour
    SDL_Rect source{};               // the part of the texture; unused for a rectangle
    SDL_FRect target{};              // output pixels
    SDL_Color colour{255, 255, 255, 255};
    int flip = SDL_FLIP_NONE;

    // The output pixels it may touch: its target grown to whole pixels, with one more all
    // round for the smoothing of a scaled picture.
    SDL_Rect Bounds() const;
};
bool operator==(const DrawOp& a, const DrawOp& b);

struct DrawList {
    int width = 0, height = 0;  // output pixels
    std::vector<DrawOp> ops;    // in painting order, over the backdrop colour
};

// The rectangles (inside the output, apart, at most a handful) that must be painted again
// to turn `before` into `after` on screen: none when they are equal, the whole output when
// its size changed or when the changes cover most of it. Their edges lie on a grid of this
// many pixels (the backdrop's blocks), so that a part painted again matches the whole.
std::vector<SDL_Rect> ChangedRects(const DrawList& before, const DrawList& after, int grid = 1);
