#pragma once
// Real games for the tests of replayed submits: played by the game's own bot in the headless
// game and recorded by it, each with the score it reached.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "replay/GameRecord.h"
#include "server/support/TempDir.h"

namespace server::testing {

struct PlayedGame {
    std::string record;
    std::int64_t score = 0;
};

// `games` games of the bot from `seed`. The first starts at the seed itself, as a game dealt
// from that seed does.
inline std::vector<PlayedGame> PlayBotGames(std::uint32_t seed, int games) {
    TempDir folder;
    const std::string command = std::string(MATCH3_BINARY) + " --headless --autoplay --games " + std::to_string(games) +
                                " --seed " + std::to_string(seed) + " --quiet --data-dir " +
                                (folder.path() / "data").string() + " --save-records " +
                                (folder.path() / "records").string();
    std::vector<PlayedGame> played;
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
    if (pipe) pclose(pipe);
    // Lines "game N: score=S ..." (read by hand: GCC 12's std::regex trips its own
    // maybe-uninitialized warning under the sanitizers' build).
    std::istringstream lines(output);
    for (std::string text; std::getline(lines, text);) {
        int number = 0;
        long long score = 0;
        if (std::sscanf(text.c_str(), "game %d: score=%lld", &number, &score) != 2) continue;
        char name[32];
        std::snprintf(name, sizeof name, "game-%04d.m3r", number);
        std::ifstream file(folder.path() / "records" / name, std::ios::binary);
        played.push_back({std::string(std::istreambuf_iterator<char>(file), {}), score});
    }
    return played;
}

inline const std::vector<PlayedGame>& BotGames() {
    static const std::vector<PlayedGame> games = PlayBotGames(9, 3);
    return games;
}

// The first game of a bot run from `seed`, as though the server had dealt it from that seed.
inline PlayedGame ServerDealtGame(std::uint32_t seed) {
    std::vector<PlayedGame> played = PlayBotGames(seed, 1);
    if (played.empty()) return {};
    replay::GameRecord record = replay::Decode(played.front().record);
    record.serverDealt = true;
    return {replay::Encode(record), played.front().score};
}

// A record marked as dealt by the server, whatever its seed and draws.
inline std::string MarkedServerDealt(const std::string& bytes) {
    replay::GameRecord record = replay::Decode(bytes);
    record.serverDealt = true;
    return replay::Encode(record);
}

}  // namespace server::testing
