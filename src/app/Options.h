#pragma once
// The game's command line. Wrong words give a clear message and exit status 2.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct GameOptions {
    bool headless = false;
    bool autoplay = false;
    bool quiet = false;
    bool chaos = false;  // soak run: interruptions and ad outcomes at random, invariants checked
    int games = 1;
    std::optional<std::uint64_t> seed;
    std::optional<std::string> dataDir;
    double fps = 60;
    // The bot's games, each written as a record into this folder.
    std::optional<std::string> saveRecords;
    // A record to play back instead of a game.
    std::optional<std::string> replay;
    // The shared leaderboard's address (--leaderboard URL); none keeps the local stand-in.
    std::optional<std::string> leaderboard;
    // Desktop and screenshot words are kept for the desktop front end to read.
    std::vector<std::string> desktopArgs;
};

struct ParseResult {
    std::optional<GameOptions> options;
    std::string error;  // set when options is empty
    bool helpAsked = false;
};

ParseResult ParseGameOptions(const std::vector<std::string>& args);
const char* GameUsage();
