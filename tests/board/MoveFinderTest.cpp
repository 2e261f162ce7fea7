/*
 * Small letter boards become grids of kinds and go to the move finder, which says whether a line
 * stands and which swaps would make one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/MoveFinder.h"
#include "engine/Sprite.h"
#include "support/KindGrid.h"

namespace {
Grid<const Sprite*> Kinds(const std::vector<std::string>& rows) { return kindgrid::Kinds(rows, "mf_"); }
}  // namespace

TEST(MoveFinder, FindsLinesInEveryDirectionAndNothingOnAQuietBoard) {
    EXPECT_TRUE(AnyLine(Kinds({"ABC", "BCA", "CAB"}))) << "the rising diagonal of Cs";
    EXPECT_TRUE(AnyLine(Kinds({"CBA", "ACB", "BAC"}))) << "the falling diagonal of Cs";
    EXPECT_FALSE(AnyLine(Kinds({"AAB", "BBA", "AAB"})));
    EXPECT_TRUE(AnyLine(Kinds({"A..", "A..", "A.."})));
    EXPECT_FALSE(AnyLine(Kinds({"A..", "...", "A.."}))) << "an empty cell splits a run";
}

TEST(MoveFinder, ListsOnlySwapsThatMakeALine) {
    // The A at the right of the middle row moves up beside the two As of the top row.
    auto swaps = LineMakingSwaps(Kinds({"AAB", "BBA", "CCD"}));
    ASSERT_FALSE(swaps.empty());
    bool found = false;
    // Rows are written top first, so the A ending "BBA" is at (2, 1); one step up puts it at (2,
    // 2) and completes AAA.
    for (const Swap& s : swaps) found |= s.x == 2 && s.y == 1 && s.dx == 0 && s.dy == 1;
    EXPECT_TRUE(found);
    for (const Swap& s : swaps) {
        auto kinds = Kinds({"AAB", "BBA", "CCD"});
        // Each swap is replayed on a fresh grid, so no earlier swap can supply the line. The line
        // may pass through either end.
        std::swap(kinds(s.x, s.y), kinds(s.x + s.dx, s.y + s.dy));
        EXPECT_TRUE(LiesInLine(kinds, s.x, s.y) || LiesInLine(kinds, s.x + s.dx, s.y + s.dy));
    }
    EXPECT_TRUE(LineMakingSwaps(Kinds({"AB", "CD"})).empty());
}
