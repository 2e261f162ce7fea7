// Frames of the Game scene on the headless back end: all per-frame handlers, routines and
// tweens, in nanoseconds per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/BenchScene.h"
#include "board/Tile.h"

static void BM_FrameAtRest(benchmark::State& state) {
    BenchGame game;
    for (auto _ : state) game.backend().Frame();
}
BENCHMARK(BM_FrameAtRest);

// Frames in the middle of cascades: whenever the board comes to rest a new three-tile clear
// starts, so every measured frame has drops, refills, highlights or the twinkle going on.
// Reports the median and the 99.9th percentile of single frames as counters.
static void BM_FrameDuringCascade(benchmark::State& state) {
    BenchGame game;
    BoardManager& board = game.board();
    std::vector<double> frameNanos;
    frameNanos.reserve(1 << 20);
    int column = 0;
    for (auto _ : state) {
        if (!BoardManager::IsMatching && !BoardManager::IsShifting) {
            column = (column + 1) % board.xSize;
            for (int y = 0; y < 3; ++y) board.TileAt(column, y)->SetToBeClear(true);
            board.StartRoutine(board.ClearTilesAndShift());
        }
        auto start = std::chrono::steady_clock::now();
        game.backend().Frame();
        frameNanos.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(frameNanos.begin(), frameNanos.end());
    if (!frameNanos.empty()) {
        state.counters["median_ns"] = frameNanos[frameNanos.size() / 2];
        state.counters["p999_ns"] = frameNanos[std::min(frameNanos.size() - 1, frameNanos.size() * 999 / 1000)];
        state.counters["max_ns"] = frameNanos.back();
    }
}
BENCHMARK(BM_FrameDuringCascade);
