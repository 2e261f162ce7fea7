#pragma once
// match3-server's command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct ServerOptions {
    std::string listenAddress = "127.0.0.1";
    std::uint16_t listenPort = 8080;
    std::string store = "embedded";  // embedded | postgres
    std::string dataDir = ".";       // where the embedded store keeps leaderboard-server.db
    // The shared store: a libpq connection string (its password from PGPASSFILE, never the
    // command line), and one Redis or a cluster's nodes (HOST:PORT[,HOST:PORT...]).
    std::string postgres;
    std::string redis;
    std::string redisCluster;
    std::optional<std::string> staticDir;
    std::vector<std::string> boards{"main", "daily"};
    // The daily deal's secret (made with random bytes on first start); empty: DATA/daily-secret.
    // Servers that share a store share this file too, or they deal different days.
    std::string dailySecretFile;
    // Tests only: the server's time from this file (see FileClock.h).
    std::string clockFile;
    unsigned threads = 0;  // 0: a pool sized from the machine
    unsigned timeoutMs = 10'000;  // for each read and write; a slower client is cut off
    // Requests a second from one address, and signed requests a second from one player, each
    // with a burst of ten times that; 0 switches a limit off (benchmarks).
    double addressRate = 50;
    double playerRate = 5;
    std::int64_t maxScore = 0;  // 0: the built-in plausibility ceiling
    // Every submitted score is replayed from its game's record before it counts, by worker
    // processes of the game's replayer (by default the match3-replayer beside this program).
    // Off only for measuring the store alone: a server that takes scores unreplayed can be fed
    // any score.
    bool replay = true;
    std::optional<std::string> replayer;
    unsigned replayers = 0;  // 0: one for every core
    // Bulk load instead of serving: this many players with one score each, then exit.
    std::optional<std::size_t> loadPlayers;
    std::optional<std::string> benchRequestsFile;  // with --load-players: signed submits for wrk
    std::size_t benchRequests = 0;
    // With --bench-requests: the submits carry the records NAME.m3r of this folder in turn,
    // each claiming the score in NAME.score.
    std::optional<std::string> benchRecordsDir;
};

struct ParsedOptions {
    std::optional<ServerOptions> options;  // absent: print `message` and exit
    std::string message;                   // the usage or what was wrong
    bool error = false;
};

ParsedOptions ParseServerOptions(int argc, char** argv);
std::string ServerUsage();

}  // namespace server
