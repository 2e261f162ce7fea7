// The flush the shuffle item does after every use: one key written and committed to prefs.db.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/prefs/PreferenceStore.h"

static void BM_FlushOneKey(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / ("match3-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        auto store = PreferenceStore::OpenFolder(dir);
        int value = 0;
        for (auto _ : state) {
            store->SetInt("Mix", ++value);
            store->Flush();
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FlushOneKey)->Unit(benchmark::kMicrosecond);

// Opening the store as a game does at launch, with the full check that compares every index with
// its table: a store as the game leaves it (about ten keys, 12 KB) and one with 200 keys more.
static void BM_OpenAPlayedStore(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / ("match3-bench-open-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        auto store = PreferenceStore::OpenFolder(dir);
        for (int k = 0; k < state.range(0); ++k) store->SetString("key" + std::to_string(k), std::string(40, 'v'));
        store->Flush();
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(dir / "prefs.db"));
    for (auto _ : state) benchmark::DoNotOptimize(PreferenceStore::OpenFolder(dir));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_OpenAPlayedStore)->Arg(10)->Arg(200)->Unit(benchmark::kMicrosecond);
