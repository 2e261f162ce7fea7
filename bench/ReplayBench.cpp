// What the leaderboard's replayer spends on one submitted game: a bot's 60-second game, made
// once and replayed headless through the rules as the server replays every submit. The
// counters give the record's size.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/GameReplay.h"
#include "app/HeadlessGame.h"
#include "replay/GameRecord.h"

namespace {

// Records of a few of the bot's games, made through the headless game as a player's would be.
std::vector<std::string> BotRecords(int games) {
    const auto folder = std::filesystem::temp_directory_path() / ("match3-bench-records-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    GameOptions options;
    options.headless = options.autoplay = options.quiet = true;
    options.games = games;
    options.seed = 17;
    options.dataDir = (folder / "data").string();
    options.saveRecords = (folder / "records").string();
    std::ostringstream out, err;
    RunHeadlessGame(options, out, err);
    std::vector<std::string> records;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "records")) {
        std::ifstream file(entry.path(), std::ios::binary);
        records.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove_all(folder);
    return records;
}

void BM_ReplayedGame(benchmark::State& state) {
    static const std::vector<std::string> records = BotRecords(8);
    if (records.empty()) {
        state.SkipWithError("no record was made");
        return;
    }
    std::size_t next = 0, bytes = 0;
    for (auto _ : state) {
        const std::string& bytesOfOne = records[next++ % records.size()];
        bytes += bytesOfOne.size();
        const ReplayResult result = ReplayGame(replay::Decode(bytesOfOne));
        if (!result.accepted) state.SkipWithError(result.refusal.c_str());
        benchmark::DoNotOptimize(result.score);
    }
    state.counters["record_bytes"] = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}

}  // namespace

BENCHMARK(BM_ReplayedGame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
