#pragma once
// Looks at the kinds on the board as a plain grid and lists the swaps that would make a line,
// by the board's own line rules (board/LineRules.h).
#include <optional>
#include <vector>

#include "board/Grid.h"

class Sprite;

struct Swap {
    int x, y;    // the tile pressed
    int dx, dy;  // towards its neighbour: one of (1,0), (-1,0), (0,1), (0,-1)
};

// True when a tile of the grid lies in a line of three or more of its kind.
bool LiesInLine(const Grid<const Sprite*>& kinds, int x, int y);
// Every swap of orthogonal neighbours after which either tile lies in a line.
std::vector<Swap> LineMakingSwaps(const Grid<const Sprite*>& kinds);
// The first of them, found without looking further (none when no swap makes a line).
std::optional<Swap> FirstLineMakingSwap(const Grid<const Sprite*>& kinds);
// True when some tile lies in a line.
bool AnyLine(const Grid<const Sprite*>& kinds);
