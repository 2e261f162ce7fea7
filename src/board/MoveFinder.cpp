#include "board/MoveFinder.h"

#include <algorithm>
#include <utility>

#include "board/LineRules.h"

bool LiesInLine(const Grid<const Sprite*>& kinds, int x, int y) { return lines::LiesInLine(kinds, x, y); }

bool AnyLine(const Grid<const Sprite*>& kinds) {
    for (int x = 0; x < kinds.Width(); ++x)
        for (int y = 0; y < kinds.Height(); ++y)
            if (LiesInLine(kinds, x, y)) return true;
    return false;
}

std::vector<Swap> LineMakingSwaps(const Grid<const Sprite*>& kinds) {
    std::vector<Swap> swaps;
    Grid<const Sprite*> scratch = kinds;
    // Each pair of neighbours is tried once; its answer is kept for when the walk meets the
    // pair again from its other end (the list still names the swap from both ends).
    enum Answer : signed char { Unknown = -1, No = 0, Yes = 1 };
    Grid<Answer> right(kinds.Width(), kinds.Height(), Unknown), up(kinds.Width(), kinds.Height(), Unknown);
    const int directions[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int x = 0; x < kinds.Width(); ++x) {
        for (int y = 0; y < kinds.Height(); ++y) {
            for (auto& d : directions) {
                int nx = x + d[0], ny = y + d[1];
                if (!kinds.Contains(nx, ny) || !kinds(x, y) || !kinds(nx, ny) || kinds(x, y) == kinds(nx, ny)) continue;
                // The pair's lower-left tile holds its answer.
                int ox = std::min(x, nx), oy = std::min(y, ny);
                Answer& answer = d[1] == 0 ? right(ox, oy) : up(ox, oy);
                if (answer == Unknown) {
                    std::swap(scratch(x, y), scratch(nx, ny));
                    answer = LiesInLine(scratch, x, y) || LiesInLine(scratch, nx, ny) ? Yes : No;
                    std::swap(scratch(x, y), scratch(nx, ny));
                }
                if (answer == Yes) swaps.push_back({x, y, d[0], d[1]});
            }
        }
    }
    return swaps;
}
