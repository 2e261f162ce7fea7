// Finding and marking lines: rays from a tile walk its runs along the four axes.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "board/BoardGame.h"

namespace {
// Background letters C to F never make a line among themselves; A and B are placed by hand.
struct MarkCase {
    const char* name;
    std::vector<std::string> rows;
    // Column first, then row counted from the bottom, so the last string is y = 0: in the corner
    // case {0, 0} is the first A of "AAAFC".
    std::pair<int, int> from;
    bool qualifies;
    // Counts the other tiles of the lines, not the starting tile: 2 for a row of three, and 4 for
    // the corner, 2 along the row plus 2 up the column. Without a line it is 0, even beside a
    // matching neighbour.
    int matchFoundCount;
    std::set<std::pair<int, int>> marked;
};

const std::vector<MarkCase> kMarkCases = {
    {"middle of three", {"CDEFC", "EFCDE", "CAAAC", "EFCDE", "CDEFC"}, {2, 2}, true, 2, {{1, 2}, {2, 2}, {3, 2}}},
    {"five from the centre", {"CDEFC", "EFCDE", "AAAAA", "EFCDE", "CDEFC"}, {2, 2}, true, 4,
     {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}},
    {"corner of two lines", {"CDEFC", "EFCDE", "ADEFC", "AFCDE", "AAAFC"}, {0, 0}, true, 4,
     {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2}}},
    {"rising diagonal", {"CDEFC", "EFCAE", "CDAFC", "EACDE", "CDEFC"}, {2, 2}, true, 2, {{1, 1}, {2, 2}, {3, 3}}},
    {"falling diagonal", {"CDEFC", "EACDE", "CDAFC", "EFCAE", "CDEFC"}, {2, 2}, true, 2, {{1, 3}, {2, 2}, {3, 1}}},
    {"at the edge the outward run is empty", {"CDEFC", "EFCDE", "AAAFC", "EFCDE", "CDEFC"}, {0, 2}, true, 2,
     {{0, 2}, {1, 2}, {2, 2}}},
    {"two in a row", {"CDEFC", "EFCDE", "CAAFC", "EFCDE", "CDEFC"}, {1, 2}, false, 0, {}},
    {"an empty tile splits two runs", {"CDEFC", "EFCDE", "AA.AA", "EFCDE", "CDEFC"}, {1, 2}, false, 0, {}},
    {"two of each kind beside one another", {"CDEFC", "EFCDE", "AABBC", "EFCDE", "CDEFC"}, {1, 2}, false, 0, {}},
};

std::set<std::pair<int, int>> MarkedTiles(const BoardGame& game) {
    std::set<std::pair<int, int>> marked;
    for (int x = 0; x < game.board->xSize; ++x)
        for (int y = 0; y < game.board->ySize; ++y)
            if (game.TileAt(x, y)->ToBeClear()) marked.insert({x, y});
    return marked;
}
}  // namespace

TEST(MatchMarking, MarksEveryTileOfEveryLineThroughTheTile) {
    BoardGame game(5, 5);
    for (const MarkCase& c : kMarkCases) {
        SCOPED_TRACE(c.name);
        boardtext::Set(*game.board, c.rows);
        // Setting new letters leaves old marks standing, and all cases share one board. Without
        // this loop the marks of a case that found a line would fail the next case's check that
        // nothing is marked yet.
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 5; ++y) game.TileAt(x, y)->SetToBeClear(false);
        Tile* tile = game.TileAt(c.from.first, c.from.second);

        // The check runs before the marking, because a mark it set by mistake could not be told
        // apart afterwards.
        EXPECT_EQ(tile->CheckMatches(), c.qualifies);
        EXPECT_TRUE(MarkedTiles(game).empty()) << "the test marks nothing";
        EXPECT_EQ(tile->MarkClearMatches(), c.qualifies);
        EXPECT_EQ(tile->matchFoundCount, c.matchFoundCount);
        EXPECT_EQ(MarkedTiles(game), c.marked);
        EXPECT_EQ(tile->CheckMatches(), c.qualifies) << "the check is repeatable";
    }
}

TEST(MatchMarking, MarksAccumulateAndAnEmptyTileLeavesItsCountAlone) {
    BoardGame game(5, 5);
    boardtext::Set(*game.board, {"CDEFC", "EFCDE", "CAAAC", "EFCDE", "CDE.C"});
    Tile* middle = game.TileAt(2, 2);
    ASSERT_TRUE(middle->MarkClearMatches());
    // The line still stands, its tiles already marked; a count carried over from the first pass
    // would read 4 here.
    EXPECT_TRUE(middle->MarkClearMatches());
    EXPECT_EQ(middle->matchFoundCount, 2) << "each pass counts afresh";

    // An empty tile keeps the count of its last marking pass.
    Tile* empty = game.TileAt(3, 0);
    // A pass that reset the count would leave 0, so a surviving 7 shows that the field was not
    // written.
    empty->matchFoundCount = 7;
    EXPECT_FALSE(empty->MarkClearMatches());
    EXPECT_FALSE(empty->CheckMatches());
    EXPECT_EQ(empty->matchFoundCount, 7);
    // Marking never takes a mark away, even where no line stands any more.
    boardtext::Set(*game.board, {"CDEFC", "EFCDE", "CABAC", "EFCDE", "CDE.C"});
    // The middle is now a B between two As, so this pass finds nothing and the marks checked below
    // come from the earlier passes.
    EXPECT_FALSE(middle->MarkClearMatches());
    EXPECT_TRUE(game.TileAt(1, 2)->ToBeClear());
    EXPECT_TRUE(middle->ToBeClear());
}
