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

namespace {
constexpr int kDirections[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

// A swap of two tiles of different kinds that the board holds.
bool Swappable(const Grid<const Sprite*>& kinds, int x, int y, int nx, int ny) {
    return kinds.Contains(nx, ny) && kinds(x, y) && kinds(nx, ny) && kinds(x, y) != kinds(nx, ny);
}

// Tried on scratch, a copy of the board's kinds, and put back.
bool MakesLine(Grid<const Sprite*>& scratch, int x, int y, int nx, int ny) {
    std::swap(scratch(x, y), scratch(nx, ny));
    bool line = LiesInLine(scratch, x, y) || LiesInLine(scratch, nx, ny);
    std::swap(scratch(x, y), scratch(nx, ny));
    return line;
}
}  // namespace

std::vector<Swap> LineMakingSwaps(const Grid<const Sprite*>& kinds) {
    std::vector<Swap> swaps;
    Grid<const Sprite*> scratch = kinds;
    // Each pair of neighbours is tried once; its answer is kept for when the walk meets the
    // pair again from its other end (the list still names the swap from both ends).
    enum Answer : signed char { Unknown = -1, No = 0, Yes = 1 };
    Grid<Answer> right(kinds.Width(), kinds.Height(), Unknown), up(kinds.Width(), kinds.Height(), Unknown);
    for (int x = 0; x < kinds.Width(); ++x) {
        for (int y = 0; y < kinds.Height(); ++y) {
            for (auto& d : kDirections) {
                int nx = x + d[0], ny = y + d[1];
                if (!Swappable(kinds, x, y, nx, ny)) continue;
                // The pair's lower-left tile holds its answer.
                int ox = std::min(x, nx), oy = std::min(y, ny);
                Answer& answer = d[1] == 0 ? right(ox, oy) : up(ox, oy);
                if (answer == Unknown) answer = MakesLine(scratch, x, y, nx, ny) ? Yes : No;
                if (answer == Yes) swaps.push_back({x, y, d[0], d[1]});
            }
        }
    }
    return swaps;
}

std::optional<Swap> FirstLineMakingSwap(const Grid<const Sprite*>& kinds) {
    Grid<const Sprite*> scratch = kinds;
    // In the order LineMakingSwaps lists them.
    for (int x = 0; x < kinds.Width(); ++x)
        for (int y = 0; y < kinds.Height(); ++y)
            for (auto& d : kDirections) {
                int nx = x + d[0], ny = y + d[1];
                if (Swappable(kinds, x, y, nx, ny) && MakesLine(scratch, x, y, nx, ny)) return Swap{x, y, d[0], d[1]};
            }
    return std::nullopt;
}
