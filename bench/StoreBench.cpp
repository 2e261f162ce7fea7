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
