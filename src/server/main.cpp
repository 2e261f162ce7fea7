// match3-server: the shared leaderboard, and the web build's files when given --static.
// Asio wants std::exchange and friends before its own headers under GCC 12 in C++20.
#include <utility>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "server/BenchLoad.h"
#include "server/Boards.h"
#include "server/FileClock.h"
#include "server/Log.h"
#include "server/ServerOptions.h"
#include "server/api/Api.h"
#include "server/http/HttpServer.h"
#include "server/replay/ReplayPool.h"
#include "server/store/OpenStore.h"

namespace {

// A program installed beside this one (the replayer is built and installed with the server).
std::string BesideThisProgram(const std::string& name) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? name : (self.parent_path() / name).string();
}

std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The benchmark's games: each NAME.m3r of the folder, with its score in NAME.score.
std::vector<server::BenchLoadPlan::Game> BenchGames(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> records;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".m3r") records.push_back(entry.path());
    std::sort(records.begin(), records.end());
    std::vector<server::BenchLoadPlan::Game> games;
    for (const std::filesystem::path& record : records) {
        const std::string score = ReadWhole(std::filesystem::path(record).replace_extension(".score"));
        games.push_back({ReadWhole(record), std::stoll(score)});
    }
    if (games.empty()) throw std::runtime_error("no game records (NAME.m3r) in " + folder.string());
    return games;
}

int Serve(const server::ServerOptions& options) {
    server::SystemClock systemClock;
    std::optional<server::FileClock> fileClock;
    if (!options.clockFile.empty()) {
        fileClock.emplace(options.clockFile);
        server::LogLine("the server's time comes from " + options.clockFile + " (--clock-file: for tests only)");
    }
    const server::Clock& clock = fileClock ? static_cast<const server::Clock&>(*fileClock) : systemClock;
    std::unique_ptr<server::ScoreStore> store = server::OpenStore(options);
    if (options.loadPlayers) {
        server::BenchLoadPlan plan;
        plan.board = options.boards.front();
        plan.players = *options.loadPlayers;
        plan.requestsFile = options.benchRequestsFile.value_or("");
        plan.requests = options.benchRequests;
        if (options.benchRecordsDir) plan.games = BenchGames(*options.benchRecordsDir);
        server::LogLine(server::LoadBench(*store, clock, plan));
        return 0;
    }
    // Warm the current boards now, so the first reader does not wait for an index to be rebuilt.
    const auto started = std::chrono::steady_clock::now();
    std::uint64_t entries = 0;
    for (const std::string& board : server::StoredBoards(options.boards)) {
        for (server::Span span : server::kSpans) {
            entries += store->Total(server::BoardKey{board, span, server::PeriodOf(span, clock.NowMs())});
        }
    }
    server::LogLine("rank indexes ready: " + std::to_string(entries) + " entries in " +
                    std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - started)
                                       .count()) +
                    " ms");

    server::ApiSettings settings;
    settings.boards = options.boards;
    // Its bytes stay in memory: never logged, never in an answer.
    settings.dailySecret = server::LoadOrMakeDailySecret(
        options.dailySecretFile.empty() ? std::filesystem::path(options.dataDir) / "daily-secret"
                                        : std::filesystem::path(options.dailySecretFile));
    settings.maxScore = options.maxScore > 0 ? options.maxScore : server::kDefaultMaxScore;
    settings.addressRate = options.addressRate;
    settings.playerRate = options.playerRate;
    std::unique_ptr<server::ReplayPool> replays;
    if (options.replay) {
        server::ReplayPool::Settings pool;
        pool.replayer = options.replayer.value_or(BesideThisProgram("match3-replayer"));
        // A replay is nearly all of a submit's cost: a worker for every core, each a step
        // behind the request threads (see ReplayPool), so replays take what the reads leave.
        pool.workers = options.replayers > 0 ? options.replayers : std::max(1u, std::thread::hardware_concurrency());
        replays = std::make_unique<server::ReplayPool>(pool);
        settings.replays = replays.get();
        settings.refusedDir = (std::filesystem::path(options.dataDir) / "refused-records").string();
        server::LogLine("replaying every submitted game on " + std::to_string(pool.workers) + " workers of " +
                        pool.replayer);
    } else {
        server::LogLine("scores are taken without replaying their games (--replay off): only for measuring the store");
    }
    server::Api api(*store, clock, settings);

    std::optional<server::StaticFiles> files;
    if (options.staticDir) files.emplace(*options.staticDir);

    server::HttpSettings http;
    http.address = options.listenAddress;
    http.port = options.listenPort;
    http.threads = options.threads > 0 ? options.threads : std::max(4u, std::thread::hardware_concurrency());
    http.timeout = std::chrono::milliseconds(options.timeoutMs);
    // Submits wait for their replays on threads of their own, never on those that answer reads.
    std::optional<boost::asio::thread_pool> submitThreads;
    if (replays) {
        submitThreads.emplace(2 * replays->settings().workers);
        http.offloadSubmits = [&submitThreads](std::function<void()> work) {
            boost::asio::post(*submitThreads, std::move(work));
        };
    }
    server::HttpServer httpServer(api, files ? &*files : nullptr, http);
    httpServer.StopOnSignals();
    // Tests and scripts read the port from this line when they asked for port 0.
    std::printf("match3-server: listening on %s:%u\n", options.listenAddress.c_str(), httpServer.Port());
    std::fflush(stdout);
    httpServer.Run();
    if (submitThreads) submitThreads->join();
    server::LogLine("stopped");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const server::ParsedOptions parsed = server::ParseServerOptions(argc, argv);
    if (!parsed.options) {
        std::fputs(parsed.message.c_str(), parsed.error ? stderr : stdout);
        return parsed.error ? 2 : 0;
    }
    try {
        return Serve(*parsed.options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "match3-server: %s\n", e.what());
        return 1;
    }
}
