// The board's rules on the Game scene's 8 x 9 board of 6 kinds.
#include <benchmark/benchmark.h>

#include "board/MoveFinder.h"
#include "bench/BenchScene.h"
#include "board/Tile.h"
#include "engine/Physics.h"

static void BM_Deal(benchmark::State& state) {
    BenchGame game;
    for (auto _ : state) {
        game.board().ResetBoardSprite();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Deal);

// The whole-board marking pass the cascade ends with (ReMarkAllTiles): every tile looks for
// lines through it along the four axes and is untinted. The board has none, as after a deal,
// so nothing is marked and no clear starts.
static void BM_MarkingPass(benchmark::State& state) {
    BenchGame game;
    BoardManager& board = game.board();
    for (auto _ : state) {
        board.ReMarkAllTiles(0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MarkingPass);

// The same pass answered by real ray casts against the colliders, for comparison.
static void BM_MarkingPassByRayCasts(benchmark::State& state) {
    BenchGame game;
    BoardManager& board = game.board();
    const Vec2 directions[8] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
    for (auto _ : state) {
        int found = 0;
        for (int y = 0; y < board.ySize; ++y)
            for (int x = 0; x < board.xSize; ++x) {
                SceneObject* tile = board.tiles(x, y).Get();
                const Sprite* kind = board.KindAt(x, y);
                for (Vec2 d : directions) {
                    BoxCollider* hit = Physics::RayCast(tile->WorldPosition().XY(), d);
                    while (hit && hit->Object().Find<SpriteRenderer>()->sprite == kind) {
                        ++found;
                        hit = Physics::RayCast(hit->Object().WorldPosition().XY(), d);
                    }
                }
            }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_MarkingPassByRayCasts);

// The floor for the marking pass: the same lines found by a plain scan of the grid.
static void BM_GridScanForLines(benchmark::State& state) {
    BenchGame game;
    BoardManager& board = game.board();
    const Grid<const Sprite*>& kinds = board.Kinds();
    for (auto _ : state) {
        int inLine = 0;
        for (int x = 0; x < kinds.Width(); ++x)
            for (int y = 0; y < kinds.Height(); ++y) inLine += LiesInLine(kinds, x, y);
        benchmark::DoNotOptimize(inLine);
    }
}
BENCHMARK(BM_GridScanForLines);

static void BM_CheckMatchesOneTile(benchmark::State& state) {
    BenchGame game;
    Tile* tile = game.board().TileAt(4, 4);
    for (auto _ : state) benchmark::DoNotOptimize(tile->CheckMatches());
}
BENCHMARK(BM_CheckMatchesOneTile);

// One whole clear pass: a column of three cleared, dropped and refilled, frame by frame, until
// the board is quiet again (including any chain the refills make).
static void BM_ClearPassWithDrops(benchmark::State& state) {
    BenchGame game;
    BoardManager& board = game.board();
    for (auto _ : state) {
        for (int y = 0; y < 3; ++y) board.TileAt(3, y)->SetToBeClear(true);
        board.StartRoutine(board.ClearTilesAndShift());
        while (BoardManager::IsMatching || BoardManager::IsShifting) game.backend().Frame();
    }
}
BENCHMARK(BM_ClearPassWithDrops)->Unit(benchmark::kMicrosecond);
