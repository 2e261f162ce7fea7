#pragma once
// A record watched inside the running game (the board's "Watch"): the Game scene plays the
// record's frames at their own pace, the game drawn as it was played, in a run of its own so
// that nothing of it is kept (no heart spent, no best or score stored) and starting from the
// class-wide values a fresh game has, as the leaderboard's replay does. The player's input is
// ignored but for the back key, which ends it; so does the end of the game, once its final
// panel has been up a moment. Then the running game's state comes back as it was, the Menu is
// loaded and `after` runs (the board's screen opens again).
#include <cstdint>
#include <functional>
#include <string>

class Engine;

// False with the reason in problem when the record cannot be watched (unreadable, refused).
bool WatchRecord(Engine& engine, const std::string& recordBytes, std::function<void()> after, std::string& problem);

// Whether a watched record is playing now, and the frames and score it has reached: for the
// state view and tests.
struct WatchState {
    bool watching = false;
    bool ended = false;  // its game reached its end
    int score = 0;
    std::uint64_t frames = 0;
};
WatchState CurrentWatch(const Engine& engine);

// Makes "Watch" on the board's screen play records in this engine (for the run in progress).
void OfferWatching(Engine& engine);
