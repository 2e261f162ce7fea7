// The board's motion: kinds slide between cells within the rules' own pauses, and every tile
// stands on its cell again when the board is at rest. Only the drawing moves: the tiles'
// positions, which the rules and input read, never do.
#include <gtest/gtest.h>

#include "board/BoardGame.h"
#include "board/BoardMotion.h"
#include "board/SmallBoards.h"
#include "board/TileBurst.h"
#include "common/GameConfig.h"

namespace {
using smallboards::kQuiet;
using smallboards::kTwoLines;

Vec2 Cell(BoardGame& game, int x, int y) { return game.TileAt(x, y)->Object().WorldPosition().XY(); }
Vec2 Drawn(BoardGame& game, int x, int y) { return game.TileAt(x, y)->Render()->DrawnPosition(); }

// How far along the way from `from` to `to` the point p lies (0 at from, 1 at to), and how
// far it strays from that line.
float Along(Vec2 p, Vec2 from, Vec2 to) {
    Vec2 d = to - from, q = p - from;
    return (q.x * d.x + q.y * d.y) / (d.x * d.x + d.y * d.y);
}

void ExpectEveryTileOnItsCell(BoardGame& game) {
    for (int x = 0; x < game.board->xSize; ++x)
        for (int y = 0; y < game.board->ySize; ++y) {
            SpriteRenderer* r = game.TileAt(x, y)->Render();
            EXPECT_EQ(r->DrawnPosition(), Cell(game, x, y)) << x << "," << y;
            EXPECT_EQ(r->drawScale, 1) << x << "," << y;
            EXPECT_EQ(r->drawAlpha, 1) << x << "," << y;
        }
}
}  // namespace

TEST(Motion, ALineMakingSwapSlidesBothKindsPastEachOtherBeforeTheClear) {
    BoardGame game(5, 5);
    boardtext::Set(*game.board, kTwoLines);
    const Vec2 pressed = Cell(game, 2, 2), other = Cell(game, 2, 1);
    game.Press(2, 2);
    game.DragBy({0, -100});

    // The pressed tile shows the kind that came from below, drawn on its way up; the other
    // the other way. Their cells themselves have not moved.
    float up = Along(Drawn(game, 2, 2), other, pressed);
    float down = Along(Drawn(game, 2, 1), pressed, other);
    EXPECT_GT(up, 0.0f);
    EXPECT_LT(up, 1.0f);
    EXPECT_FLOAT_EQ(up, down);
    EXPECT_EQ(Cell(game, 2, 2), pressed);
    // By the clear (0.05 s after the swap) the slide is over.
    game.backend.RunFor(GameConfig::CLEAR_GAP - 1e-6);
    EXPECT_EQ(Drawn(game, 2, 2), pressed);

    ASSERT_TRUE(game.Settle());
    ExpectEveryTileOnItsCell(game);
}

TEST(Motion, ASwapWithoutLineSlidesOutShakesAndIsHomeJustAsItIsUndone) {
    BoardGame game(5, 5);
    boardtext::Set(*game.board, kQuiet);
    const Vec2 pressed = Cell(game, 2, 2), other = Cell(game, 3, 2);
    game.Press(2, 2);
    game.DragBy({100, 0});
    game.Release();

    float first = Along(Drawn(game, 2, 2), other, pressed);
    EXPECT_GT(first, 0.0f);
    EXPECT_LT(first, 1.0f);
    // Half way through the wait it shakes across the swap, near its cell.
    game.backend.RunFor(0.1 - game.backend.FrameTime() * 1.5);
    Vec2 shaking = Drawn(game, 2, 2) - pressed;
    EXPECT_LE(std::fabs(shaking.x), 1e-3f);
    EXPECT_GT(std::fabs(shaking.y), 0.0f);
    EXPECT_LE(std::fabs(shaking.y), BoardMotion::NO_LINE_SHAKE * (other.x - pressed.x) + 1e-3f);
    // Then back towards the cell its kind returns to; once undone, all on their cells.
    ASSERT_TRUE(game.backend.RunUntil([] { return !BoardManager::IsShifting; }, 5));
    ExpectEveryTileOnItsCell(game);
    EXPECT_EQ(boardtext::Read(*game.board), kQuiet);
}

TEST(Motion, DropsSlideDownAndRefillsSlideInFromAboveTheBoardFadingIn) {
    BoardGame game(5, 5);
    boardtext::Set(*game.board, kTwoLines);
    game.SwipeTowards(2, 2, 0, -1);
    const float cell = Cell(game, 0, 1).y - Cell(game, 0, 0).y;

    // The first column's drop: wait for its first step (row 2 cleared in column 0).
    ASSERT_TRUE(game.backend.RunUntil([&] { return Drawn(game, 0, 2) != Cell(game, 0, 2); }, 1));
    bool sawRefill = false;
    for (int frames = 0; frames < 600 && !BoardGame::AtRest(); ++frames) {
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 5; ++y) {
                SpriteRenderer* r = game.TileAt(x, y)->Render();
                Vec2 off = r->drawOffset;
                // Straight down only, never below its cell, never more than the column's gap.
                EXPECT_EQ(off.x, 0) << x << "," << y;
                EXPECT_GE(off.y, 0) << x << "," << y;
                EXPECT_LE(off.y, 5 * cell) << x << "," << y;
                if (y == 4 && off.y > 0.5f * cell) {
                    sawRefill = true;
                    EXPECT_LT(r->drawAlpha, 0.5f) << "a refill above the board is faint";
                }
            }
        game.backend.Frame();
    }
    EXPECT_TRUE(sawRefill);
    ASSERT_TRUE(BoardGame::AtRest());
    ExpectEveryTileOnItsCell(game);
}

TEST(Motion, AClearedTileBurstsInItsKindWhileItsCellIsEmpty) {
    BoardGame game(5, 5);
    boardtext::Set(*game.board, kTwoLines);
    const Sprite* a = game.board->characters[0];
    game.SwipeTowards(2, 2, 0, -1);
    ASSERT_TRUE(game.backend.RunUntil([&] { return game.board->KindAt(0, 2) == nullptr; }, 1));
    auto* burst = game.TileAt(0, 2)->Object().FindInChildren<TileBurst>()->Object().Find<SpriteRenderer>();
    EXPECT_EQ(burst->sprite, a);
    game.backend.RunFor(TileBurst::SECONDS / 2);
    EXPECT_GT(burst->drawScale, 1.0f);
    EXPECT_LT(burst->drawAlpha, 1.0f);
    game.backend.RunFor(TileBurst::SECONDS);
    EXPECT_EQ(burst->sprite, nullptr);
}

TEST(Motion, AReDealDropsEveryNewKindInFromAboveItsCellFadingInAndIsDoneWithinItsTime) {
    BoardGame game(5, 5);
    boardtext::Set(*game.board, kQuiet);
    game.board->ResetBoardSprite();
    const float cell = Cell(game, 0, 1).y - Cell(game, 0, 0).y;
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y) {
            SpriteRenderer* r = game.TileAt(x, y)->Render();
            EXPECT_EQ(r->drawOffset.x, 0) << x << "," << y;
            EXPECT_GE(r->drawOffset.y, 0.5f * cell) << x << "," << y << ": on its way down";
            EXPECT_LT(r->drawAlpha, 0.1f) << x << "," << y << ": not yet seen";
            if (y > 0) {
                EXPECT_GT(r->drawOffset.y, game.TileAt(x, y - 1)->Render()->drawOffset.y) << "higher rows from higher up";
            }
        }
    game.backend.RunFor(BoardMotion::REDEAL_SECONDS + game.backend.FrameTime());
    ExpectEveryTileOnItsCell(game);
}
