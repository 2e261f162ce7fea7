#pragma once
// --load-players: a board filled with many players in one go for the benchmark, and a file
// of signed submits (each with a nonce of its own) for wrk to send.
#include <cstddef>
#include <string>
#include <vector>

#include "server/Clock.h"
#include "server/store/ScoreStore.h"

namespace server {

struct BenchLoadPlan {
    std::string board = "main";
    std::size_t players = 0;
    // Signed submits to write to `requestsFile`, spread over the first `signers` players.
    std::string requestsFile;
    std::size_t requests = 0;
    std::size_t signers = 1000;
    // When given: the submits carry these games' records in turn, each claiming its game's
    // score, so they are replayed as players' are.
    struct Game {
        std::string record;
        std::int64_t score = 0;
    };
    std::vector<Game> games;
};

// Writes the plan's players (one score each, in the current periods) into the store, and the
// requests file; returns a line for the log. Throws what the store throws.
std::string LoadBench(ScoreStore& store, const Clock& clock, const BenchLoadPlan& plan);

}  // namespace server
