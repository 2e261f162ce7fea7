#pragma once
// A grid of tile kinds written as text, for the rules that read the board as a plain grid.
#include <string>
#include <vector>

#include "board/Grid.h"
#include "engine/Sprite.h"

namespace kindgrid {
// Rows from the top, one letter a kind, '.' empty; each letter names the sprite prefix + letter.
inline Grid<const Sprite*> Kinds(const std::vector<std::string>& rows, const std::string& prefix) {
    int height = static_cast<int>(rows.size());
    int width = static_cast<int>(rows[0].size());
    Grid<const Sprite*> grid(width, height, nullptr);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            char c = rows[static_cast<std::size_t>(height - 1 - y)][static_cast<std::size_t>(x)];
            if (c != '.') grid(x, y) = Sprite::Named(prefix + c);
        }
    return grid;
}
}  // namespace kindgrid
