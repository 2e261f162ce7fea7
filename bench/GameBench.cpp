// A whole autoplayed 60-second game, headless, through the Menu and the Game scene: CPU time
// per game.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

#include "app/HeadlessGame.h"

static void BM_AutoplayedGame(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / ("match3-bench-game-" + std::to_string(::getpid()));
    std::uint64_t seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
        GameOptions options;
        options.headless = options.autoplay = options.quiet = true;
        options.games = 1;
        options.seed = seed++;
        options.dataDir = dir.string();
        std::ostringstream out, err;
        if (RunHeadlessGame(options, out, err) != 0) state.SkipWithError(err.str().c_str());
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AutoplayedGame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
