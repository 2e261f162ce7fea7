/*
 * Keeps the table of axes and tests a cell against them for a line.
 */
#include "board/LineRules.h"

namespace lines {
namespace {
constexpr std::array<Axis, 4> kAxes{{
    {{-1, 0}, {1, 0}},
    {{0, 1}, {0, -1}},
    {{-1, -1}, {1, 1}},
    {{-1, 1}, {1, -1}},
}};
}  // namespace

std::span<const Axis> Axes(bool crossMatchable) {
    // The row and column stand first in the table, so a span of two leaves the diagonals out.
    return std::span<const Axis>(kAxes.data(), crossMatchable ? 4 : 2);
}

bool LiesInLine(const Grid<const Sprite*>& kinds, int x, int y) {
    if (!kinds(x, y)) return false;
    for (const Axis& axis : Axes())
        if (MakesLine(RunBeside(kinds, x, y, axis))) return true;
    return false;
}
}  // namespace lines
