// A whole autoplayed 60-second game, headless, through the Menu and the Game scene: CPU time
// per game. A returning player's game opens the store an earlier launch made; a first launch
// also creates it (its file, its journal and its table, each written through to the disk).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

#include "app/HeadlessGame.h"
#include "engine/prefs/PreferenceStore.h"

namespace {
std::filesystem::path BenchFolder(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("match3-bench-" + name + "-" + std::to_string(::getpid()));
}

void PlayOneGame(benchmark::State& state, const std::filesystem::path& dir, std::uint64_t seed) {
    GameOptions options;
    options.headless = options.autoplay = options.quiet = true;
    options.games = 1;
    options.seed = seed;
    options.dataDir = dir.string();
    std::ostringstream out, err;
    if (RunHeadlessGame(options, out, err) != 0) state.SkipWithError(err.str().c_str());
}

void AutoplayedGame(benchmark::State& state, bool firstLaunch) {
    auto dir = BenchFolder(firstLaunch ? "first" : "game");
    auto made = BenchFolder("made");
    std::filesystem::remove_all(made);
    std::filesystem::create_directories(made);
    PreferenceStore::OpenFolder(made);  // the store as a first launch leaves it, still empty
    std::uint64_t seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(dir);
        if (firstLaunch)
            std::filesystem::create_directories(dir);
        else
            std::filesystem::copy(made, dir, std::filesystem::copy_options::recursive);
        state.ResumeTiming();
        PlayOneGame(state, dir, seed++);
    }
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(made);
}
}  // namespace

static void BM_AutoplayedGame(benchmark::State& state) { AutoplayedGame(state, false); }
BENCHMARK(BM_AutoplayedGame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

static void BM_AutoplayedGameFirstLaunch(benchmark::State& state) { AutoplayedGame(state, true); }
BENCHMARK(BM_AutoplayedGameFirstLaunch)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
