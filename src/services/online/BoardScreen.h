#pragma once
// The shared leaderboard's screen, drawn by the game over the active scene. It shows the
// spans to switch (all time, this week, today) and the daily deal's board, the top entries (a
// game dealt on the device marked, and a filter to the games the service dealt), and the
// player's own rank with the entries around it. The player's name is there too, with a way to
// change it where the platform can ask for text. When the service cannot be reached, this
// device's own scores show under the line "offline: your scores on this device". Every read goes through the active games client,
// so answers arrive on the main thread; an answer for a span no longer shown is dropped.
//
// Objects (under the root "BoardScreen"): "LeaderboardScreen" (a dimmed backdrop),
// "LeaderboardPanel", "LeaderboardTitle", "LeaderboardSpanAll", "LeaderboardSpanWeek",
// "LeaderboardSpanToday", "LeaderboardSpanDaily", "LeaderboardDealtFilter", "LeaderboardNotice",
// "LeaderboardRow1".. and "LeaderboardAround1".. (each with "...Rank", "...Name" and "...Score"
// labels; the player's own in gold; "...Dealt" on a game dealt on the device; and a "...Watch"
// button where the board keeps the entry's game),
// "LeaderboardYourRank", "LeaderboardName", "LeaderboardRenameButton", "LeaderboardCloseButton".
#include <memory>
#include <optional>
#include <string>

#include "engine/SceneObject.h"
#include "services/GamesService.h"
#include "services/standin/FrameTicker.h"

class BoardScreen : public std::enable_shared_from_this<BoardScreen> {
public:
    static constexpr int kTopRows = 7;
    static constexpr int kAroundRadius = 2;

    explicit BoardScreen(std::string leaderboardId);
    ~BoardScreen();

    void Open();
    // False when it was not open.
    bool Close();
    bool IsOpen() const { return open_; }
    games::Span ShownSpan() const { return span_; }
    bool ShowsDaily() const { return daily_; }
    void ShowSpan(games::Span span);
    void ShowDaily();
    void ShowServerDealtOnly(bool only);
    // Reads the span shown again (a score of the player's has landed).
    void Reload() { Load(); }

private:
    void Load();
    // The leaderboard id the reads go to: the tab's board, the filter with it.
    std::string ReadId() const;
    void Rebuild();
    void Build();
    void AskForName();
    // Fetches the entry's game and plays it in the game; the screen opens again after.
    void Watch(const games::BoardEntry& entry);
    bool Tick();

    std::string leaderboardId_;
    bool open_ = false;
    games::Span span_ = games::Span::AllTime;
    bool daily_ = false;
    bool serverDealtOnly_ = false;
    unsigned generation_ = 0;  // counts loads: an answer from an older one is stale
    std::optional<games::BoardRead> top_, rank_, around_;
    std::string notice_;  // a rename's outcome
    Ref<SceneObject> view_;
    bool builtWide_ = false;  // the arrangement view_ was built in
    FrameTicker ticker_;
};
