/*
 * Routes the game's leaderboard calls to the run's backend and keeps the state around it: the
 * activated client, the chosen board, the current deal and the record viewer. Calls with a
 * completion go through the client, which wraps the callback for the main thread before handing it
 * to the backend. Most free functions go straight to the backend and need no activation. For a new
 * game, ChooseBoard comes first, then DealNextGame, whose result CurrentDeal returns until the
 * next deal.
 */
#include "services/GamesService.h"

#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/RunContext.h"
#include "services/MainThread.h"
#include "services/standin/LocalGames.h"

namespace games {
namespace {
struct State {
    std::shared_ptr<Backend> backend;
    std::shared_ptr<Client> active;
    std::string chosenBoard = kMainBoard;
    Deal deal;
    RecordViewer viewer;
};
// The run's: a games backend installed by one run (or test) is gone with it.
State& Current() {
    State& state = RunContext::Current().Slot<State>();
    // Each access passes here, so the backend is never null for callers, even after a null one was
    // installed.
    if (!state.backend) state.backend = std::make_shared<LocalGames>();
    return state;
}
}  // namespace

// Marshalled takes the main-thread queue as it wraps, so the client's methods must be called on
// the main thread.
void Client::Authenticate(Done done) { backend_->Authenticate(services::Marshalled<bool>(std::move(done))); }

void Client::ReportScore(std::int64_t score, const std::string& leaderboardId, Done done) {
    backend_->ReportScore(score, leaderboardId, services::Marshalled<bool>(std::move(done)));
}

void Client::LoadTop(const std::string& leaderboardId, Span span, int limit, ReadDone done) {
    backend_->LoadTop(leaderboardId, span, limit, services::Marshalled<const BoardRead&>(std::move(done)));
}
void Client::LoadRank(const std::string& leaderboardId, Span span, ReadDone done) {
    backend_->LoadRank(leaderboardId, span, services::Marshalled<const BoardRead&>(std::move(done)));
}
void Client::LoadAround(const std::string& leaderboardId, Span span, int radius, ReadDone done) {
    backend_->LoadAround(leaderboardId, span, radius, services::Marshalled<const BoardRead&>(std::move(done)));
}
void Client::Rename(const std::string& name, RenameDone done) {
    backend_->Rename(name, services::Marshalled<bool, const std::string&>(std::move(done)));
}
void Client::LoadRecord(const std::string& leaderboardId, Span span, const std::string& playerId, RecordDone done) {
    backend_->LoadRecord(leaderboardId, span, playerId,
                         services::Marshalled<bool, const std::string&, const std::string&>(std::move(done)));
}

namespace {
BoardRead NotOffered() {
    BoardRead read;
    read.problem = "This leaderboard shows no shared board.";
    return read;
}
}  // namespace

// These defaults call done before returning. Through Client the callback is already wrapped, so
// the game still hears the answer on a later frame and not inside its own call.
void Backend::LoadTop(const std::string&, Span, int, ReadDone done) { done(NotOffered()); }
void Backend::LoadRank(const std::string&, Span, ReadDone done) { done(NotOffered()); }
void Backend::LoadAround(const std::string&, Span, int, ReadDone done) { done(NotOffered()); }
void Backend::Rename(const std::string&, RenameDone done) { done(false, "Names cannot be changed here."); }
void Backend::LoadRecord(const std::string&, Span, const std::string&, RecordDone done) {
    done(false, "", "This leaderboard keeps no games to watch.");
}

void InstallRecordViewer(RecordViewer viewer) { Current().viewer = std::move(viewer); }
bool CanWatch() { return static_cast<bool>(Current().viewer); }
bool Watch(const std::string& record, std::function<void()> after, std::string& problem) {
    const RecordViewer& viewer = Current().viewer;
    // Without a viewer, after is dropped uncalled, so the caller must continue by itself when this
    // returns false.
    if (!viewer) {
        problem = "Games cannot be watched here.";
        return false;
    }
    return viewer(record, std::move(after), problem);
}

Configuration DefaultConfiguration() { return {}; }
void Initialize(const Configuration& configuration) { ActiveBackend().Initialize(configuration); }
void EnableDebugLog(bool enabled) { ActiveBackend().EnableDebugLog(enabled); }

std::shared_ptr<Client> Activate() {
    State& state = Current();
    // The backend is asked on each call, but the client is made once. A later refusal returns null
    // and leaves the earlier client active.
    if (!state.backend->Activate()) return nullptr;
    if (!state.active) state.active = std::make_shared<Client>(state.backend);
    return state.active;
}

std::shared_ptr<Client> Active() { return Current().active; }
void SignOut() { ActiveBackend().SignOut(); }
void SceneStarted() { ActiveBackend().SceneStarted(); }
void GameEnded() { ActiveBackend().GameEnded(); }
void OnlineAgain() { ActiveBackend().OnlineAgain(); }
// The reference lasts only while the backend stays installed or is owned elsewhere, so don't keep
// it across Install.
Backend& ActiveBackend() { return *Current().backend; }

void ChooseBoard(const std::string& board) { Current().chosenBoard = board; }

const Deal& DealNextGame() {
    State& state = Current();
    if (std::optional<Deal> deal = state.backend->TakeDeal(state.chosenBoard)) {
        state.deal = std::move(*deal);
        // Seeding must come before the game draws any random number, or its deal would not follow
        // from the seed.
        Random::Seed(state.deal.seed);
        return state.deal;
    }
    // The daily deal comes only from the service: without it the game is an ordinary one.
    if (state.chosenBoard != kMainBoard) Log::Info("Leaderboard: no " + state.chosenBoard + " deal is held; an ordinary game is dealt");
    // Clears the previous game's nonce and leaves the random stream as it is. With "daily" chosen
    // and nothing held, the deal has board "main" and an empty nonce, so Daily() and ServerDealt()
    // are both false; chosenBoard stays "daily" for the next try.
    state.deal = Deal{};
    return state.deal;
}

const Deal& CurrentDeal() { return Current().deal; }
void PrepareDeals() { ActiveBackend().PrepareDeals(); }
bool HoldsDeal(const std::string& board) { return ActiveBackend().HoldsDeal(board); }

std::shared_ptr<Backend> Install(std::shared_ptr<Backend> backend) {
    // Current() creates the local backend if there was none, so the first Install returns that one
    // and not null.
    State& state = Current();
    std::shared_ptr<Backend> previous = std::move(state.backend);
    state.backend = std::move(backend);
    // The old client holds the old backend, so Activate must make a new one. The chosen board,
    // deal and viewer carry over.
    state.active = nullptr;
    return previous;
}

}  // namespace games
