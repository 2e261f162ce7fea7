#pragma once
// The game's side of a games-services client: configure and activate it, sign the local
// player in, report a score to a leaderboard, open a leaderboard's screen or the screen of
// all of them, sign out. A backend (a native adapter, or the local stand-in) implements
// Backend; the game calls the free functions and the activated Client.
//
// Backends may answer on threads of their own. Every completion callback given here runs on
// the main thread, at the start of a frame after the backend has answered.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace games {

// No option is set by the game; the backend's own settings hold the application identifier.
struct Configuration {
    bool requestServerAuthCode = false;
};

using Done = std::function<void(bool success)>;

// A shared board's spans, counted by the service in UTC: every score, this ISO week's (from
// Monday 00:00), today's.
enum class Span { AllTime, Week, Today };
inline constexpr Span kSpans[] = {Span::AllTime, Span::Week, Span::Today};

struct BoardEntry {
    std::int64_t rank = 0;  // 1 is the best
    std::string playerId;
    std::string name;  // as the player gave it: whoever shows it escapes it
    std::int64_t score = 0;
    bool hasRecord = false;  // the board keeps the game that set it: it can be watched
    bool deviceDealt = false;  // the game was dealt on the device (played offline), not by the service
};

// One read of a board. When the service could not answer, ok is false, problem says why in
// words for the player, and offline tells that the service could not be reached at all, in
// which case entries holds this device's own scores.
struct BoardRead {
    bool ok = false;
    bool offline = false;
    std::string problem;
    std::string period;      // the span's key: "all", "2026-W52", "2026-12-25"
    std::int64_t total = 0;  // players on the board in that span
    std::vector<BoardEntry> entries;
};
using ReadDone = std::function<void(const BoardRead& read)>;

// The service's boards: the ordinary one, and the daily deal's (today's span only).
inline constexpr const char* kMainBoard = "main";
inline constexpr const char* kDailyBoard = "daily";
// A leaderboard id read with this after it lists only the games the service dealt.
inline constexpr const char* kServerDealtOnly = "+server-dealt";

// A game dealt from a seed the service issued with a one-use nonce (for the daily deal, the
// day's seed); an ordinary game without one is dealt by the device's own stream.
struct Deal {
    std::string board = kMainBoard;
    std::string nonce;  // empty: dealt on the device
    std::uint32_t seed = 0;
    std::string day;  // the daily deal's UTC date
    bool ServerDealt() const { return !nonce.empty(); }
    bool Daily() const { return board == kDailyBoard; }
};
using RenameDone = std::function<void(bool success, const std::string& problem)>;
// A game's record as a board keeps it (its compact bytes), or why there is none.
using RecordDone = std::function<void(bool ok, const std::string& record, const std::string& problem)>;
// What plays a record back in the game (the app installs it); false with a problem when the
// record cannot be watched. after runs once the watch is over.
using RecordViewer = std::function<bool(const std::string& record, std::function<void()> after, std::string& problem)>;

class Backend {
public:
    virtual ~Backend() = default;
    virtual void Initialize(const Configuration& configuration) = 0;
    virtual void EnableDebugLog(bool enabled) = 0;
    // False when the client cannot be activated here.
    virtual bool Activate() = 0;
    virtual void Authenticate(Done done) = 0;
    virtual void ReportScore(std::int64_t score, const std::string& leaderboardId, Done done) = 0;
    virtual void ShowLeaderboard(const std::string& leaderboardId) = 0;
    virtual void ShowAllLeaderboards() = 0;
    virtual void SignOut() = 0;

    // Reads of a shared board, for the board's screen. A backend without them answers that
    // the board is not offered.
    virtual void LoadTop(const std::string& leaderboardId, Span span, int limit, ReadDone done);
    // The player's own entry (one entry, or none when the player has no score in the span).
    virtual void LoadRank(const std::string& leaderboardId, Span span, ReadDone done);
    // Up to radius entries above and below the player's own.
    virtual void LoadAround(const std::string& leaderboardId, Span span, int radius, ReadDone done);
    // The signed-in player's id and name as the service knows them ("" before sign-in).
    virtual std::string PlayerId() const { return {}; }
    virtual std::string PlayerName() const { return {}; }
    virtual void Rename(const std::string& name, RenameDone done);
    // The record of a player's entry in a span, for watching it.
    virtual void LoadRecord(const std::string& leaderboardId, Span span, const std::string& playerId, RecordDone done);

    // Moments at which a backend may send what it kept back while the service could not be
    // reached: a scene has started, a game has ended, the platform is online again.
    virtual void SceneStarted() {}
    virtual void GameEnded() {}
    virtual void OnlineAgain() {}

    // Deals held ahead, so a game never waits for the service: PrepareDeals fetches what is
    // missing or about to expire; TakeDeal hands one over (nothing when none is held fresh)
    // and fetches the next.
    virtual void PrepareDeals() {}
    virtual bool HoldsDeal(const std::string& /*board*/) const { return false; }
    virtual std::optional<Deal> TakeDeal(const std::string& /*board*/) { return std::nullopt; }
    // A game dealt by the service ended with score, its record kept: its nonce lasts minutes,
    // so the score goes now (and waits in the queue if it cannot).
    virtual void ReportDealtGame(const Deal& /*deal*/, std::int64_t /*score*/) {}
};

// The activated client: the handle that Activate returns, the same one every time.
class Client {
public:
    explicit Client(std::shared_ptr<Backend> backend) : backend_(std::move(backend)) {}
    void Authenticate(Done done);
    void ReportScore(std::int64_t score, const std::string& leaderboardId, Done done);
    void ShowLeaderboard(const std::string& leaderboardId) { backend_->ShowLeaderboard(leaderboardId); }
    void ShowAllLeaderboards() { backend_->ShowAllLeaderboards(); }
    void LoadTop(const std::string& leaderboardId, Span span, int limit, ReadDone done);
    void LoadRank(const std::string& leaderboardId, Span span, ReadDone done);
    void LoadAround(const std::string& leaderboardId, Span span, int radius, ReadDone done);
    std::string PlayerId() const { return backend_->PlayerId(); }
    std::string PlayerName() const { return backend_->PlayerName(); }
    void Rename(const std::string& name, RenameDone done);
    void LoadRecord(const std::string& leaderboardId, Span span, const std::string& playerId, RecordDone done);

private:
    std::shared_ptr<Backend> backend_;
};

Configuration DefaultConfiguration();
void Initialize(const Configuration& configuration);
void EnableDebugLog(bool enabled);
// Makes the client the active one and returns it; null when activation failed.
std::shared_ptr<Client> Activate();
// The active client, or null before activation.
std::shared_ptr<Client> Active();
// Signs out through the backend, activated or not.
void SignOut();
// Tell the backend, activated or not, of the moments it may send what it kept back.
void SceneStarted();
void GameEnded();
void OnlineAgain();

// The board the next game is for (the Menu's Play: the ordinary one; Daily: the daily deal).
void ChooseBoard(const std::string& board);
// Deals the next game: with a deal held for the chosen board, the random stream starts again
// from its seed, so the service can deal the same game when it replays it; without one, an
// ordinary game from the device's stream. The deal stands until the next game is dealt.
const Deal& DealNextGame();
const Deal& CurrentDeal();
void PrepareDeals();
bool HoldsDeal(const std::string& board);
// The run's viewer of records: the board offers "Watch" only where one is installed.
void InstallRecordViewer(RecordViewer viewer);
bool CanWatch();
bool Watch(const std::string& record, std::function<void()> after, std::string& problem);

// The backend in use: the local stand-in unless another was installed.
Backend& ActiveBackend();
// Installs a backend (the active client goes with the old one); returns the previous one.
std::shared_ptr<Backend> Install(std::shared_ptr<Backend> backend);

}  // namespace games
