#pragma once
// The board's line rules, in one place for every part that asks: the tiles' marking and
// checks, the deal that keeps lines out, and the bot that looks for line-making swaps.
//
// A line is three or more tiles of one kind in a row or a column, and, while
// GameConfig::bCrossMatchable is set, along either diagonal. A tile lies in a line when the
// tiles of its kind right beside it along one axis, both ways together, number two or more.
#include <array>
#include <span>

#include "board/Grid.h"
#include "common/GameConfig.h"

class Sprite;

namespace lines {

inline constexpr int kMinLength = 3;
// Tiles of a kind beside one along an axis that put it in a line.
inline constexpr int kRunBeside = kMinLength - 1;

struct Step {
    int dx, dy;
};
// An axis as its two opposite directions.
struct Axis {
    Step first, second;
};

// Row, column, rising diagonal, falling diagonal: the order lines are examined in. The
// diagonals count only while crossMatchable is set.
std::span<const Axis> Axes(bool crossMatchable = GameConfig::bCrossMatchable);

inline bool MakesLine(int runBeside) { return runBeside >= kRunBeside; }

// How many cells of (x, y)'s kind lie beside it along one direction of a grid of kinds.
inline int RunBeside(const Grid<const Sprite*>& kinds, int x, int y, Step step) {
    const Sprite* kind = kinds(x, y);
    int n = 0;
    for (int cx = x + step.dx, cy = y + step.dy; kinds.Contains(cx, cy) && kinds(cx, cy) == kind; cx += step.dx, cy += step.dy) ++n;
    return n;
}

// The same over both directions of an axis. Inline: the bot and the hint ask it for every
// cell of every swap they try.
inline int RunBeside(const Grid<const Sprite*>& kinds, int x, int y, const Axis& axis) {
    return RunBeside(kinds, x, y, axis.first) + RunBeside(kinds, x, y, axis.second);
}

// True when the tile at (x, y) of the grid lies in a line of its kind.
bool LiesInLine(const Grid<const Sprite*>& kinds, int x, int y);

// For a deal that fills the grid column by column from the left, each column from the
// bottom: every kind that, dealt at (x, y), would close a line with the tiles already dealt
// behind it (a kind once for each axis it would close).
template <class Visit>
void KindsClosingALine(const Grid<const Sprite*>& dealt, int x, int y, Visit visit) {
    for (const Axis& axis : Axes()) {
        // The direction of the axis that points at cells already dealt.
        Step back = axis.first.dx < 0 || (axis.first.dx == 0 && axis.first.dy < 0) ? axis.first : axis.second;
        if (!dealt.Contains(x + back.dx * kRunBeside, y + back.dy * kRunBeside)) continue;
        const Sprite* kind = dealt(x + back.dx, y + back.dy);
        bool same = true;
        for (int k = 2; k <= kRunBeside; ++k) same = same && dealt(x + back.dx * k, y + back.dy * k) == kind;
        if (same) visit(kind);
    }
}

}  // namespace lines
