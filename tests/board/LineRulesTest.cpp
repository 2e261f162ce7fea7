// The board's line rules: three of a kind on an axis, the diagonals only while they count,
// and the kinds a deal must keep out of a cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/LineRules.h"
#include "engine/Sprite.h"
#include "support/KindGrid.h"

namespace {
Grid<const Sprite*> Kinds(const std::vector<std::string>& rows) { return kindgrid::Kinds(rows, "lr_"); }

// Whether the centre of a 3 x 3 board lies in a line, with or without the diagonals.
bool CentreInLine(const std::vector<std::string>& rows, bool crossMatchable) {
    Grid<const Sprite*> kinds = Kinds(rows);
    for (const lines::Axis& axis : lines::Axes(crossMatchable))
        if (lines::MakesLine(lines::RunBeside(kinds, 1, 1, axis))) return true;
    return false;
}
}  // namespace

TEST(LineRules, ThreeOfAKindOnAnAxisAndTheDiagonalsOnlyWhileTheyCount) {
    struct Case {
        std::vector<std::string> rows;
        bool withDiagonals, without;
    };
    const Case cases[] = {
        {{"...", "AAA", "..."}, true, true},    // row
        {{".A.", ".A.", ".A."}, true, true},    // column
        {{"..A", ".A.", "A.."}, true, false},   // rising diagonal
        {{"A..", ".A.", "..A"}, true, false},   // falling diagonal
        {{"...", "AA.", "..."}, false, false},  // two are no line
        {{"A.A", ".A.", "..."}, false, false},  // two diagonals of two
        {{"...", "ABA", "..."}, false, false},  // broken by another kind
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CentreInLine(c.rows, true), c.withDiagonals) << c.rows[0] << "/" << c.rows[1] << "/" << c.rows[2];
        EXPECT_EQ(CentreInLine(c.rows, false), c.without) << c.rows[0] << "/" << c.rows[1] << "/" << c.rows[2];
    }
    EXPECT_FALSE(lines::LiesInLine(Kinds({"...", "...", "..."}), 1, 1)) << "empty cells make no line";
}

TEST(LineRules, ADealKeepsOutEveryKindThatWouldCloseALineBehindTheCell) {
    // Dealt so far: columns 0 and 1 whole, column 2 up to its middle; the next cell is (2, 1).
    Grid<const Sprite*> dealt = Kinds({"BC.", "AA.", "CBC"});
    dealt(2, 1) = nullptr;
    std::vector<std::string> closing;
    lines::KindsClosingALine(dealt, 2, 1, [&](const Sprite* kind) { closing.push_back(kind->Name()); });
    // A closes the row; the column below holds a single C, and no diagonal lies two deep.
    EXPECT_EQ(closing, std::vector<std::string>{"lr_A"});

    Grid<const Sprite*> diagonals = Kinds({"C..", "BC.", "AB."});
    std::vector<std::string> both;
    lines::KindsClosingALine(diagonals, 2, 0, [&](const Sprite* kind) { both.push_back(kind->Name()); });
    EXPECT_EQ(both, std::vector<std::string>{"lr_C"}) << "the diagonal up and to the left of (2, 0)";
}
