// The swipe: press a tile, drag past 0.3 of a tile towards a neighbour, and the two kinds
// exchange; a swap that makes no line is undone after 0.2 s.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "board/BoardGame.h"
#include "board/SmallBoards.h"

namespace {
using smallboards::kQuiet;
using smallboards::kTwoLines;

// Takes the rows by value, so the shared boards stay as they are and the exchanged copy can be
// compared with what the game shows.
std::vector<std::string> Swapped(std::vector<std::string> rows, std::pair<int, int> a, std::pair<int, int> b) {
    auto cell = [&](std::pair<int, int> c) -> char& {
        // The first string is the top row while y counts from the bottom: on five rows (2, 1) is
        // rows[3][2], the A of "EDADE" in kQuiet.
        return rows[rows.size() - 1 - static_cast<std::size_t>(c.second)][static_cast<std::size_t>(c.first)];
    };
    std::swap(cell(a), cell(b));
    return rows;
}

// Counts n from 0, and only entries of the wanted clip use it up, since the decrement is skipped
// when the name differs. With too few plays the result is 0.
std::uint64_t FrameOfNth(const BoardGame& game, const std::string& clip, std::size_t n) {
    for (const auto& played : game.backend.audio.played)
        if (played.clip == clip && n-- == 0) return played.frame;
    return 0;
}
}  // namespace

TEST(Swipe, DirectionFollowsTheLongerAxisOfTheDragOncePastTheThreshold) {
    BoardGame game(5, 5);
    const float threshold = 0.3f * BoardManager::TileSize();
    // Fixes the tile size the deltas below rely on: the threshold is 67.2, so a drag of 100 passes
    // it, as does 67.7, while 66.7 falls short.
    ASSERT_FLOAT_EQ(threshold, 0.3f * 224.0f);
    struct Case {
        Vec2 delta;
        // The cell the pressed kind moves to, or empty when the drag must leave the board alone
        // and the press held.
        std::optional<std::pair<int, int>> neighbour;
    };
    const Case cases[] = {
        {{100, -100}, std::pair{2, 1}},  // exactly 45 degrees counts as vertical: down
        {{-100, 100}, std::pair{2, 3}},  // up
        {{100, 99}, std::pair{3, 2}},    // right
        {{-100, -99}, std::pair{1, 2}},  // left
        {{threshold + 0.5f, 0}, std::pair{3, 2}},
        {{threshold - 0.5f, 0}, std::nullopt},  // too short: nothing happens
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "delta " << c.delta.x << "," << c.delta.y);
        boardtext::Set(*game.board, kQuiet);
        // One game serves all cases and its list of sounds keeps growing, so the count is taken
        // afresh before each press.
        std::size_t selects = game.Played("select");

        game.Press(2, 2);
        EXPECT_TRUE(game.Tinted(2, 2));
        EXPECT_EQ(game.Played("select"), selects + 1);
        game.DragBy(c.delta);
        if (c.neighbour) {
            EXPECT_EQ(boardtext::Read(*game.board), Swapped(kQuiet, {2, 2}, *c.neighbour));
            EXPECT_FALSE(game.Tinted(2, 2)) << "the swap attempt ends the press";
        } else {
            EXPECT_EQ(boardtext::Read(*game.board), kQuiet);
            EXPECT_TRUE(game.Tinted(2, 2));
        }
        game.Release();
        EXPECT_FALSE(game.Tinted(2, 2));
        // The swap-back must be over before the next case, because a press is refused while it
        // waits.
        ASSERT_TRUE(game.Settle());
        EXPECT_EQ(boardtext::Read(*game.board), kQuiet) << "no line: swapped back";
    }
}

TEST(Swipe, SwapWithoutLineIsUndoneAfterAFifthOfASecondWhileInputWaits) {
    struct Case {
        const char* name;
        std::pair<int, int> from, to;
        // One sound for the swap and one for its undoing. Two equal kinds make neither, yet the
        // same wait still runs.
        std::size_t swapSounds;
    };
    const Case cases[] = {
        {"different kinds", {2, 2}, {3, 2}, 2},
        {"same kind: nothing to exchange, no sound", {4, 0}, {4, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardGame game(5, 5);
        boardtext::Set(*game.board, kQuiet);
        // A line-making swap resets the combo and costs a move. Starting from 4, which such a
        // reset would change, lets the end of the test show that this swap did neither.
        BoardManager::combo = 4;
        const int moves = GUIManager::Instance()->MoveCounter();

        game.Press(c.from.first, c.from.second);
        // From and to are neighbours, so their difference is a single step such as {1, 0}; times
        // 100 it is a drag past the 67.2 threshold.
        game.DragBy(Vec2{static_cast<float>(c.to.first - c.from.first), static_cast<float>(c.to.second - c.from.second)} * 100);
        // Read before any further input, since the length of the wait is measured from this frame.
        const std::uint64_t swapFrame = game.backend.engine().FrameCount();
        EXPECT_EQ(boardtext::Read(*game.board), Swapped(kQuiet, c.from, c.to));
        EXPECT_TRUE(BoardManager::IsShifting);
        game.Release();

        // A press while the swap-back waits is refused: no tint, no sound, no swap.
        const std::size_t selects = game.Played("select");
        game.Press(0, 0);
        EXPECT_FALSE(game.Tinted(0, 0));
        EXPECT_EQ(game.Played("select"), selects);
        // (0, 1) lies above and holds another kind, so this drag would change the board had the
        // press been taken.
        game.DragBy({0, 100});
        game.Release();

        ASSERT_TRUE(game.backend.RunUntil([] { return !BoardManager::IsShifting; }, 5));
        // A wait begun by a drag counts from the frame of the swap.
        const double waited = static_cast<double>(game.backend.engine().FrameCount() - swapFrame) * game.backend.FrameTime();
        // The undo falls on the first frame at or after 0.2 s, hence less than one frame late. The
        // small allowance covers rounding in the product of frames and frame time.
        EXPECT_GE(waited, 0.2 - 1e-9);
        EXPECT_LT(waited, 0.2 + game.backend.FrameTime());
        EXPECT_EQ(boardtext::Read(*game.board), kQuiet);
        EXPECT_EQ(game.Played("swap"), c.swapSounds);
        if (c.swapSounds == 2) {
            EXPECT_EQ(FrameOfNth(game, "swap", 0), swapFrame);
            EXPECT_EQ(FrameOfNth(game, "swap", 1), game.backend.engine().FrameCount());
        }
        EXPECT_EQ(GUIManager::Instance()->MoveCounter(), moves);
        EXPECT_EQ(BoardManager::combo, 4);
        EXPECT_FALSE(BoardManager::IsMatching);
    }
}

TEST(Swipe, DragTowardsTheEdgeKeepsThePressForAnotherDirection) {
    BoardGame game(5, 5);
    boardtext::Set(*game.board, kQuiet);
    game.Press(0, 2);
    // Column 0 has no neighbour to its left, so this drag is no swap attempt and does not use up
    // the press.
    game.DragBy({-100, 0});
    EXPECT_EQ(boardtext::Read(*game.board), kQuiet);
    EXPECT_TRUE(game.Tinted(0, 2));
    EXPECT_FALSE(BoardManager::IsShifting);
    game.DragBy({100, 0});  // same press, now towards (1,2)
    EXPECT_EQ(boardtext::Read(*game.board), Swapped(kQuiet, {0, 2}, {1, 2}));
    // Only one attempt per press: dragging on does nothing more.
    game.DragBy({0, 100});
    EXPECT_EQ(boardtext::Read(*game.board), Swapped(kQuiet, {0, 2}, {1, 2}));
    game.Release();
    ASSERT_TRUE(game.Settle());
    EXPECT_EQ(boardtext::Read(*game.board), kQuiet);
}

TEST(Swipe, LineMakingSwapCostsOneMoveResetsComboAndMarksBothTilesLines) {
    BoardGame game(5, 5);
    boardtext::Set(*game.board, kTwoLines);
    GUIManager::Instance()->SetMoveCounter(5);
    // Any value other than 0 will do: without the reset the first pass would make it 8 instead of
    // 1.
    BoardManager::combo = 7;

    game.Press(2, 2);
    game.DragBy({0, -100});
    EXPECT_EQ(GUIManager::Instance()->MoveCounter(), 4) << "one move however many lines";
    EXPECT_EQ(BoardManager::combo, 1) << "reset, then the first pass counts";
    EXPECT_TRUE(BoardManager::IsMatching);
    // After the swap row 2 reads AAADE and row 1 reads BBBAF, so columns 0 to 2 are marked in
    // both. This is checked in the pause before the clear, while the marks still stand.
    for (int x = 0; x < 3; ++x) {
        EXPECT_TRUE(game.TileAt(x, 2)->ToBeClear()) << x;
        EXPECT_TRUE(game.TileAt(x, 1)->ToBeClear()) << x;
    }
    EXPECT_EQ(game.Played("swap"), 1u);
    game.Release();

    ASSERT_TRUE(game.Settle());
    EXPECT_EQ(GUIManager::Instance()->MoveCounter(), 4);
    EXPECT_EQ(game.Played("swap"), 1u) << "a swap that stands is not undone";
    // New kinds may form further lines, so the number of passes is not written down here; the
    // combo, counted from the reset, supplies it.
    EXPECT_EQ(game.Played("clear"), static_cast<std::size_t>(BoardManager::combo)) << "one clear sound per pass";
}

TEST(Swipe, PressDuringAPauseOfTheCascadeIsTakenAndStaysTintedThroughTheDrop) {
    BoardGame game(5, 5);
    boardtext::Set(*game.board, kTwoLines);
    game.Swipe(2, 2, {0, -100});
    ASSERT_TRUE(BoardManager::IsMatching);
    ASSERT_FALSE(BoardManager::IsShifting) << "the pause before the clear";

    // The lines are being worked off, but no column is moving yet, so the press is taken. (4, 4)
    // belongs to neither line.
    game.Press(4, 4);
    EXPECT_TRUE(game.Tinted(4, 4));
    // Waits until a column starts to drop, because the release below behaves differently then: at
    // rest it would remove the tint at once.
    ASSERT_TRUE(game.backend.RunUntil([] { return BoardManager::IsShifting; }, 1));
    game.Release();
    EXPECT_TRUE(game.Tinted(4, 4)) << "a release while a column drops leaves the tint";
    ASSERT_TRUE(game.Settle());
    EXPECT_FALSE(game.Tinted(4, 4)) << "the end of the pass untints every tile";
}
