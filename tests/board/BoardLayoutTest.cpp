// The board's build, layout and deal, through the real Game scene.
#include <gtest/gtest.h>

#include <string>

#include "backends/headless/HeadlessBackend.h"
#include "board/BoardManager.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/ui/LayoutRect.h"
#include "scenes/GameScene.h"
#include "support/LogCapture.h"

namespace {
// True when no row, column or diagonal of the kind grid holds three equal kinds in a row.
bool HasNoLine(const BoardManager& board) {
    // Four directions are enough, because a line read from its other end is the same line. The
    // pair {1, -1} covers the diagonals that fall to the right.
    const int dirs[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
    for (int x = 0; x < board.xSize; ++x)
        for (int y = 0; y < board.ySize; ++y)
            for (auto& d : dirs) {
                const Sprite* k = board.KindAt(x, y);
                // The null check comes first because empty cells compare equal to each other, and
                // three of them in a row would otherwise count as a line. Near an edge this asks
                // for cells outside the grid: from x = 7 on eight columns it reads columns 8 and
                // 9, so KindAt has to accept such positions.
                if (k && k == board.KindAt(x + d[0], y + d[1]) && k == board.KindAt(x + 2 * d[0], y + 2 * d[1]))
                    return false;
            }
    return true;
}

// A scene holding just the board, for tests that look at the build and the deal without playing.
// Size, kinds and rectangle are set inside the registered builder, so they are in place before the
// first frame builds the tiles.
struct BoardScene {
    explicit BoardScene(int columns, int rows, int kinds = 6, Vec2 rect = {1000, 1300}) {
        // The parameters are captured by value because the builder is stored here and runs later,
        // when LoadNow asks for the scene.
        backend.engine().Scenes().Register("Game", [=](Scene& scene) {
            BuildGameBoard(scene);
            auto* board = scene.FindActive<BoardManager>();
            board->xSize = columns;
            board->ySize = rows;
            board->characters.resize(static_cast<std::size_t>(kinds));
            for (int k = 0; k < kinds; ++k) board->characters[static_cast<std::size_t>(k)] = Sprite::Named("k" + std::to_string(k));
            board->Object().Find<LayoutRect>()->size = rect;
        });
        backend.engine().Scenes().LoadNow("Game");
        backend.Frame();
        board = BoardManager::Instance();
    }
    HeadlessBackend backend;
    BoardManager* board = nullptr;
};
}  // namespace

TEST(BoardDeal, NoLineOnAnyBoardSizeOverManySeeds) {
    struct Size {
        int columns, rows, kinds;
    };
    // Two columns or two rows leave room for lines along one axis only, and a single cell for
    // none. Five kinds is the tightest supply tried here.
    for (Size s : {Size{8, 9, 6}, Size{8, 9, 5}, Size{3, 3, 5}, Size{2, 7, 5}, Size{7, 2, 5}, Size{12, 4, 5}, Size{1, 1, 5}}) {
        BoardScene game(s.columns, s.rows, s.kinds);
        for (std::uint64_t seed = 0; seed < 200; ++seed) {
            // Seeding before each deal makes a failure repeatable: the seed printed in the message
            // gives the same deal again.
            Random::Seed(seed);
            game.board->ResetBoardSprite();
            ASSERT_TRUE(HasNoLine(*game.board)) << s.columns << "x" << s.rows << " kinds " << s.kinds << " seed " << seed;
            // HasNoLine skips empty cells, so a board with nothing on it would pass the check
            // above. This loop rules that out.
            for (int x = 0; x < s.columns; ++x)
                for (int y = 0; y < s.rows; ++y) ASSERT_NE(game.board->KindAt(x, y), nullptr);
        }
    }
}

TEST(BoardLayout, TileSizeAndCellCentresFollowTheRectangle) {
    BoardScene game(8, 9, 6, {1000, 1300});
    EXPECT_FLOAT_EQ(BoardManager::TileSize(), 125.0f);  // min(1000/8, 1300/9) = min(125, 144)
    SceneObject* first = game.board->tiles(0, 0).Get();
    SceneObject* last = game.board->tiles(7, 8).Get();
    Vec3 P = game.board->Object().WorldPosition();
    // Centres span 875 x 1000 around P, used as a local offset.
    EXPECT_FLOAT_EQ(last->localPosition.x - first->localPosition.x, 875.0f);
    EXPECT_FLOAT_EQ(last->localPosition.y - first->localPosition.y, 1000.0f);
    // Cell (0, 0) is the lower left one, half a span from the middle: 875 / 2 = 437.5 to the left
    // and 1000 / 2 = 500 down.
    EXPECT_FLOAT_EQ(first->localPosition.x, P.x - 437.5f);
    EXPECT_FLOAT_EQ(first->localPosition.y, P.y - 500.0f);
    EXPECT_FLOAT_EQ(first->localScale.x, 1.25f);  // 125 over the template's 100
    EXPECT_EQ(first->Parent(), &game.board->Object());
    EXPECT_TRUE(game.board->bHasChecked);
}

TEST(BoardLayout, TooFewKindsDealsAnywayWithOneLogLineAndAnEmptyGridDoesNothing) {
    {
        // The capture has to exist before the scene, because the deal that logs already runs
        // inside BoardScene's constructor.
        LogCapture log;
        BoardScene starved(8, 9, 2);
        std::size_t errors = 0;
        // Each comparison adds 1 for an error line and 0 for any other level. Expecting exactly
        // one across 72 cells means the shortage is reported per deal and not per cell.
        for (auto& [level, text] : log.lines) errors += level == LogLevel::Error;
        EXPECT_EQ(errors, 1u);
        EXPECT_NE(starved.board->KindAt(3, 3), nullptr) << "every cell still gets a kind";
    }
    BoardScene none(0, 9);
    EXPECT_TRUE(none.board->tiles.Empty());
    EXPECT_FALSE(none.board->bHasChecked);
}

TEST(BoardLayout, KindListedTwiceIsExcludedOncePerRule) {
    // With kinds {a, a, b, c, d} an excluded 'a' leaves the second 'a' as a candidate, so
    // over many deals 'a' still appears where three would otherwise be needed.
    BoardScene game(8, 9, 5);
    const Sprite* a = Sprite::Named("k0");
    // Kinds are compared by pointer, so listing the same pointer twice gives two entries of one
    // kind. The list is replaced after the first deal and takes effect with the next
    // ResetBoardSprite.
    game.board->characters = {a, a, Sprite::Named("k2"), Sprite::Named("k3"), Sprite::Named("k4")};
    bool lineSeen = false;
    // One deal with a line is enough proof, so the loop stops there; 200 seeds is only the upper
    // limit.
    for (std::uint64_t seed = 0; seed < 200 && !lineSeen; ++seed) {
        Random::Seed(seed);
        game.board->ResetBoardSprite();
        lineSeen = !HasNoLine(*game.board);
    }
    EXPECT_TRUE(lineSeen);
}

// A refill enters at the top row, so there is no neighbour above to compare with. The three others
// rule out at most three of the five kinds, which leaves at least two to draw from.
TEST(BoardRefill, NeverMatchesLeftRightOrBelow) {
    BoardScene game(8, 9, 5);
    for (std::uint64_t seed = 0; seed < 300; ++seed) {
        Random::Seed(seed);
        // The remainder walks through all eight columns, so both edges are visited too, 37 or 38
        // times each over 300 seeds.
        int x = static_cast<int>(seed % 8);
        int y = 8;
        const Sprite* kind = game.board->GetNewSprite(x, y);
        ASSERT_NE(kind, nullptr);
        // Columns 0 and 7 lack a neighbour on one side, so that comparison is skipped there.
        if (x > 0) {
            EXPECT_NE(kind, game.board->KindAt(x - 1, y));
        }
        if (x < 7) {
            EXPECT_NE(kind, game.board->KindAt(x + 1, y));
        }
        EXPECT_NE(kind, game.board->KindAt(x, y - 1));
    }
}
