// The cascade: marked tiles empty with one sound, columns drop one cell per step and refill
// from the top, each column is credited with the combo factor, and the board is examined again.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "board/BoardGame.h"
#include "engine/Random.h"

namespace {
struct Expected {
    int combo, x, nullCount, points;
    float clearCount;
};

struct CreditCase {
    const char* name;
    int columns, rows;
    std::vector<std::string> board;
    int x, y, dx, dy;                 // the line-making swipe
    std::vector<Expected> firstPasses;  // every credit of the passes listed, in order
};

const std::vector<CreditCase> kCreditCases = {
    {"horizontal three: three drops of one",
     5, 5, {"FDADC", "FAECA", "ECFDD", "CFAEA", "AABBF"}, 2, 0, 0, 1,
     {{1, 0, 1, 20, 1.0f}, {1, 1, 1, 20, 1.0f}, {1, 2, 1, 20, 1.0f}}},
    {"vertical three: one drop of three",
     5, 5, {"FCEBB", "EBDDF", "DBAAD", "EAEED", "FACDF"}, 1, 2, 1, 0,
     {{1, 1, 3, 60, 3.0f}}},
    // Row 1 clears, column 1 drops onto A and makes AAA: the second pass credits 1.3 each.
    {"vertical three in the second pass",
     3, 5, {"FBA", "CAC", "DBA", "BAB", "FAE"}, 1, 1, 0, 1,
     // 1.3 x 3 in single precision is 3.8999999, one step below the float nearest 3.9.
     {{1, 0, 1, 20, 1.0f}, {1, 1, 1, 20, 1.0f}, {1, 2, 1, 20, 1.0f}, {2, 1, 3, 78, 3.89999986f}}},
};

int SumOfPoints(const std::vector<BoardGame::Credit>& credits) {
    int sum = 0;
    for (const auto& c : credits) sum += c.column.points;
    return sum;
}
}  // namespace

TEST(Cascade, EachRefilledColumnIsCreditedWithTheComboFactor) {
    for (const CreditCase& c : kCreditCases) {
        SCOPED_TRACE(c.name);
        BoardGame game(c.columns, c.rows);
        boardtext::Set(*game.board, c.board);
        ASSERT_TRUE(boardtext::Lines(*game.board).empty());
        GUIManager::Instance()->SetScore(1000);

        game.SwipeTowards(c.x, c.y, c.dx, c.dy);
        ASSERT_TRUE(game.Settle());

        const int lastCombo = c.firstPasses.back().combo;
        std::vector<BoardGame::Credit> listed;
        for (const auto& credit : game.credits)
            if (credit.combo <= lastCombo) listed.push_back(credit);
        ASSERT_EQ(listed.size(), c.firstPasses.size());
        for (std::size_t i = 0; i < listed.size(); ++i) {
            SCOPED_TRACE(i);
            const Expected& e = c.firstPasses[i];
            EXPECT_EQ(listed[i].combo, e.combo);
            EXPECT_EQ(listed[i].column.x, e.x);
            EXPECT_EQ(listed[i].column.nullCount, e.nullCount);
            EXPECT_EQ(listed[i].column.points, e.points);
            ASSERT_TRUE(listed[i].column.clearCount.has_value());
            EXPECT_EQ(*listed[i].column.clearCount, e.clearCount);  // exact, in single precision
        }
        EXPECT_EQ(GUIManager::Instance()->Score(), 1000 + SumOfPoints(game.credits));
        EXPECT_EQ(game.Played("clear"), static_cast<std::size_t>(BoardManager::combo)) << "one clear sound per pass";

        // At rest: no line, no mark, no tint, every cell filled.
        EXPECT_TRUE(boardtext::Lines(*game.board).empty());
        for (int x = 0; x < c.columns; ++x)
            for (int y = 0; y < c.rows; ++y) {
                EXPECT_FALSE(game.TileAt(x, y)->ToBeClear());
                EXPECT_EQ(game.TileAt(x, y)->Render()->color, Colors::White);
                EXPECT_NE(game.board->KindAt(x, y), nullptr);
            }
    }
}

TEST(Cascade, OutsidePlayTheCascadeGoesOnScoringButGivesNoBonusTime) {
    BoardGame game(5, 5);
    boardtext::Set(*game.board, {"FDADC", "FAECA", "ECFDD", "CFAEA", "AABBF"});
    game.SwipeTowards(2, 0, 0, 1);
    ASSERT_TRUE(BoardManager::IsMatching);
    GameManager::Instance()->iPlayState = GameManager::WAIT_STATE;  // the clock ran out
    ASSERT_TRUE(game.Settle());

    ASSERT_GE(game.credits.size(), 3u);
    for (const auto& credit : game.credits) EXPECT_FALSE(credit.column.clearCount.has_value());
    EXPECT_EQ(GUIManager::Instance()->Score(), SumOfPoints(game.credits));
    EXPECT_GE(GUIManager::Instance()->Score(), 60);
}

TEST(Cascade, ColumnWithGapsAtRowsOneAndFourFillsTheLowestGapFirst) {
    BoardGame game(3, 8);
    // AAA in row 1 and BBB in row 4, no other line.
    boardtext::Set(*game.board, {"CFC", "CFF", "FDD", "BBB", "EDD", "DED", "AAA", "DFF"});
    game.TileAt(2, 7)->Render()->color = Tile::selectedColor;
    BoardManager::combo = 0;

    game.board->ReMarkAllTiles(0);
    EXPECT_TRUE(BoardManager::IsMatching);
    EXPECT_EQ(BoardManager::combo, 1) << "the first pass has started";
    EXPECT_EQ(game.TileAt(2, 7)->Render()->color, Colors::White);
    for (int x = 0; x < 3; ++x) EXPECT_TRUE(game.TileAt(x, 1)->ToBeClear() && game.TileAt(x, 4)->ToBeClear());

    const std::vector<std::vector<std::string>> steps = {
        {"CFC", "CFF", "FDD", "...", "EDD", "DED", "...", "DFF"},  // cleared
        {"?FC", "CFF", "CDD", "F..", ".DD", "EED", "D..", "DFF"},  // column 0: rows 2-7 drop, row 4's gap is now row 3
        {"?FC", "?FF", "CDD", "C..", "FDD", "EED", "D..", "DFF"},  // and that gap fills
    };
    for (std::size_t i = 0; i < steps.size(); ++i)
        ASSERT_TRUE(game.backend.RunUntil([&] { return boardtext::Matches(*game.board, steps[i]); }, 1))
            << "step " << i << "\n" << testing::PrintToString(boardtext::Read(*game.board));
    ASSERT_TRUE(game.Settle());
    ASSERT_GE(game.credits.size(), 3u);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(game.credits[static_cast<std::size_t>(x)].column.nullCount, 2);
        EXPECT_EQ(game.credits[static_cast<std::size_t>(x)].column.points, 40);
    }
}

TEST(Cascade, MarkingPassOnAQuietBoardEndsTheCascade) {
    BoardGame game(5, 5);
    boardtext::Set(*game.board, {"BACEA", "FCFFB", "BEBCB", "EDADE", "DECAE"});
    BoardManager::combo = 3;
    game.TileAt(1, 1)->Render()->color = Tile::selectedColor;
    game.board->ReMarkAllTiles(0);
    EXPECT_FALSE(BoardManager::IsMatching);
    EXPECT_EQ(BoardManager::combo, 3) << "no pass started";
    EXPECT_EQ(game.TileAt(1, 1)->Render()->color, Colors::White);

    // Starting above the top row examines nothing, even where a line stands.
    boardtext::Set(*game.board, {"BACEA", "FCFFB", "BEBCB", "EDADE", "AAAAE"});
    game.board->ReMarkAllTiles(5);
    EXPECT_FALSE(BoardManager::IsMatching);
    EXPECT_FALSE(game.TileAt(0, 0)->ToBeClear());
    game.backend.Frames(10);
    EXPECT_TRUE(game.credits.empty());
}

// A line-making swap during the first pause of a clear pass starts a second pass beside it.
// Both passes drop the columns the first one emptied, and both count those gaps; each emptied
// cell must still score and earn bonus time once.
TEST(Cascade, TwoPassesSideBySideCreditEachEmptiedCellOnce) {
    std::vector<Sprite> extra;  // outlives the board that points at them
    extra.reserve(40);
    for (int k = 0; k < 40; ++k) extra.emplace_back("extra_" + std::to_string(k));
    BoardGame game(5, 6);
    // The first swap makes AAA in the bottom row; the second, one frame later, AAA at the top of
    // the right-hand column.
    boardtext::Set(*game.board, {"CDEFA", "DCFEA", "CEDAF", "EFCDE", "FDABE", "AABCD"});
    ASSERT_TRUE(boardtext::Lines(*game.board).empty());
    // Refills drawn from many kinds make no further line, so the two passes are all there is.
    for (const Sprite& s : extra) game.board->characters.push_back(&s);
    Random::Seed(3);
    GUIManager::Instance()->SetScore(0);

    game.SwipeTowards(2, 0, 0, 1);
    ASSERT_TRUE(BoardManager::IsMatching);
    game.SwipeTowards(3, 3, 1, 0);
    ASSERT_TRUE(game.Settle());
    ASSERT_EQ(game.Played("clear"), 2u) << "exactly the two passes ran";

    int credited = 0;
    for (const auto& c : game.credits) credited += c.column.nullCount;
    EXPECT_EQ(credited, 6) << "three cells of each line";
    EXPECT_EQ(GUIManager::Instance()->Score(), SumOfPoints(game.credits));
    EXPECT_LE(GUIManager::Instance()->Score(), 6 * 20 * 13 / 10) << "no cell credited twice, even at the second combo";
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 6; ++y) EXPECT_NE(game.board->KindAt(x, y), nullptr);
}

// The Mix re-deals the board while a column is still dropping: the cells the player's line
// emptied were credited by no step of the drop after the re-deal (it finds no gap to close),
// yet they are that column's credit, as they are without a Mix.
TEST(Cascade, AShuffleDuringADropStillCreditsTheCellsTheLineEmptied) {
    BoardGame game(5, 5);
    boardtext::Set(*game.board, {"FCEBB", "EBDDF", "DBAAD", "EAEED", "FACDF"});
    GUIManager::Instance()->SetScore(0);
    game.SwipeTowards(1, 2, 1, 0);  // AAA down column 1
    auto emptyInColumn = [&] {
        int empty = 0;
        for (int y = 0; y < 5; ++y) empty += game.board->KindAt(1, y) == nullptr;
        return empty;
    };
    ASSERT_TRUE(game.backend.RunUntil([&] { return emptyInColumn() == 2; }, 1)) << "the first of three steps";
    game.board->ResetBoardSprite();
    ASSERT_EQ(emptyInColumn(), 0);
    ASSERT_TRUE(game.Settle());

    ASSERT_FALSE(game.credits.empty());
    const BoardGame::Credit& first = game.credits.front();
    EXPECT_EQ(first.combo, 1);
    EXPECT_EQ(first.column.x, 1);
    EXPECT_EQ(first.column.nullCount, 3);
    EXPECT_EQ(first.column.points, 60);
    ASSERT_TRUE(first.column.clearCount.has_value());
    EXPECT_EQ(*first.column.clearCount, 3.0f);
}

// The busy flags are held by every routine that runs at once: a swap-back that ends while a
// pass is still dropping its columns must not let presses in mid-drop.
TEST(Cascade, IsShiftingStaysSetWhileAnyDropRunsBesideASwapBack) {
    BoardGame game(5, 5);
    boardtext::Set(*game.board, {"FDADC", "FAECA", "ECFDD", "CFAEA", "AABBF"});
    game.SwipeTowards(2, 0, 0, 1);  // AAA along the bottom row: three drops, one after another
    ASSERT_TRUE(BoardManager::IsMatching);
    ASSERT_FALSE(BoardManager::IsShifting) << "the pause before the clear";
    game.SwipeTowards(4, 4, 0, -1);  // no line: swapped back 0.2 s later
    ASSERT_TRUE(BoardManager::IsShifting);

    std::size_t creditsSeen = 0;
    bool heldThroughout = true;
    ASSERT_TRUE(game.backend.RunUntil(
        [&] {
            if (game.credits.size() >= 3) return true;
            if (creditsSeen >= 1 && !BoardManager::IsShifting) heldThroughout = false;
            creditsSeen = game.credits.size();
            return false;
        },
        5));
    EXPECT_TRUE(heldThroughout) << "IsShifting fell between the pass's first and last drop";
    ASSERT_TRUE(game.Settle());
}

// Two clear passes side by side (a line-making swap in a pause of the first starts the
// second): the one that ends first must not end the other's IsMatching, which the game-over
// wait reads as "the score has settled".
TEST(Cascade, IsMatchingStaysSetWhileEitherOfTwoPassesRuns) {
    BoardGame game(5, 5);
    boardtext::Set(*game.board, {"BACEA", "FCFFB", "BEBCB", "EDADE", "DECAE"});
    Scheduler& routines = game.backend.engine().Routines();
    RoutineHandle first = game.board->StartRoutine(game.board->ClearTilesAndShift());
    game.backend.Frames(2);
    RoutineHandle second = game.board->StartRoutine(game.board->ClearTilesAndShift());
    ASSERT_TRUE(routines.IsRunning(first));
    int frames = 0;
    while (routines.IsRunning(first) || routines.IsRunning(second)) {
        EXPECT_TRUE(BoardManager::IsMatching) << "frame " << game.backend.engine().FrameCount()
                                              << (routines.IsRunning(first) ? ", both passes run" : ", the second pass runs");
        game.backend.Frame();
        ASSERT_LT(++frames, 60);
    }
    EXPECT_FALSE(BoardManager::IsMatching) << "both passes have ended";
}
