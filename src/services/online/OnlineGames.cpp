#include "services/online/OnlineGames.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <random>
#include <map>
#include <set>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "persistence/SaveData.h"
#include "persistence/TextCodec.h"
#include "services/MainThread.h"
#include "services/online/BoardScreen.h"
#include "services/online/LeaderboardApi.h"
#include "services/standin/FrameTicker.h"
#include "services/standin/LeaderboardStore.h"

namespace {
using Outcome = api::Outcome;
using Kind = api::Outcome::Kind;

// The device's own rows in leaderboard.db, as the local stand-in keeps them.
constexpr const char* kLocalPlayer = "local-player";
constexpr const char* kLocalName = "You";
constexpr const char* kOfflineNotice = "offline: your scores on this device";
constexpr const char* kUnreadableNotice = "The leaderboard's answer could not be read: your scores on this device";
constexpr const char* kDailyOfflineNotice = "offline: the daily deal's board needs the connection";

// The service's board a screen's leaderboard id names (the daily deal's, or the ordinary
// one), and whether it asks for the games the service dealt only.
struct BoardRequest {
    std::string board;
    bool serverDealtOnly = false;
};
BoardRequest BoardOf(std::string leaderboardId) {
    const std::string suffix = games::kServerDealtOnly;
    BoardRequest request;
    if (leaderboardId.size() >= suffix.size() && leaderboardId.compare(leaderboardId.size() - suffix.size(), suffix.size(), suffix) == 0) {
        request.serverDealtOnly = true;
        leaderboardId.resize(leaderboardId.size() - suffix.size());
    }
    request.board = leaderboardId == games::kDailyBoard ? games::kDailyBoard : games::kMainBoard;
    return request;
}
// A deal is handed to a game only while this much of its nonce's life is left: the game with
// its fades, then the submit.
constexpr double kDealLeastLife = 90;
// Seconds before a send that got no answer is tried again; doubled each time up to the longest.
constexpr double kRetryFirst = 5;
constexpr double kRetryLongest = 120;

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string Base64(const std::string& raw) { return TextCodec::Base64Encode({raw.begin(), raw.end()}); }

// 128 random bits as hex: a submit id no other score of this player will carry.
std::string NewSubmitId() {
    std::random_device source;
    std::string id;
    const char* digits = "0123456789abcdef";
    for (int i = 0; i < 8; ++i) {
        const unsigned bits = source();
        for (int k = 0; k < 4; ++k) id += digits[(bits >> (4 * k)) & 0xF];
    }
    return id;
}

// A name for the log: made safe like on screen, without the padding.
std::string Shown(const std::string& name) {
    std::string shown = ShownName(name);
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return shown;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}
}  // namespace

struct OnlineGames::Core : std::enable_shared_from_this<Core> {
    explicit Core(OnlineSetup s) : setup(std::move(s)), retryTicker([this] { return RetryTick(); }) {
        if (!setup.clock) setup.clock = SteadySeconds;
    }

    OnlineSetup setup;
    bool loaded = false;
    std::optional<OnlineRecords::DeviceKey> key;
    OnlineRecords::Player player;
    std::vector<QueuedScore> queue;
    bool boardUsed = false;
    bool startSeen = false;

    double holdUntil = 0;  // the service asked for a pause until then (steady seconds)
    // A send that got no answer (a network coming back, an answer lost on the way) is tried
    // again after a while, longer each time, while scores wait: a resend counts once.
    double retryAt = 0;
    int retries = 0;
    FrameTicker retryTicker;
    bool sending = false;
    std::vector<std::function<void()>> afterSend;
    std::set<std::string> refused;  // submit ids the service turned down for good
    std::vector<std::function<void(bool, const Outcome&)>> registering;
    bool unreadableSaid = false;

    // Deals fetched ahead, by board; each usable until shortly before its nonce expires.
    struct HeldDeal {
        games::Deal deal;
        double usableUntil = 0;  // steady seconds
        double refreshAfter = 0;
    };
    std::map<std::string, HeldDeal> deals;
    std::set<std::string> fetchingDeals;
    std::set<std::string> dealFailureSaid;

    std::unique_ptr<LeaderboardStore> local;
    bool localOpened = false;
    std::shared_ptr<BoardScreen> screen;

    void Load() {
        if (loaded) return;
        loaded = true;
        key = OnlineRecords::LoadKey();
        player = OnlineRecords::LoadPlayer();
        queue = OnlineRecords::LoadQueue();
        boardUsed = OnlineRecords::LoadBoardUsed();
        // A player registered with a key that is gone cannot sign: register the new key afresh.
        if (!key && !player.id.empty()) player = {};
    }

    double HoldLeft() const { return std::max(0.0, holdUntil - setup.clock()); }

    // Runs k on the main thread with what the service answered. With no engine there is no
    // main thread to answer on: the request is not made.
    void Send(net::HttpRequest request, std::function<void(const Outcome&, const net::HttpResponse&)> k) {
        MainThreadHandle mainThread = services::MainThreadQueue();
        std::weak_ptr<Core> self = weak_from_this();
        setup.http->Send(std::move(request), [mainThread, self, k = std::move(k)](net::HttpResponse response) {
            mainThread.Post([self, k, response = std::move(response)] {
                auto core = self.lock();
                if (!core) return;
                const Outcome outcome = api::Judge(response);
                if (outcome.kind == Kind::Busy) core->holdUntil = core->setup.clock() + outcome.retryAfter;
                if (outcome.kind == Kind::Unreadable) core->SayUnreadable(outcome.message);
                k(outcome, response);
            });
        });
    }

    // Signs the request with the device's key, then sends it.
    void SendSigned(net::HttpRequest request, std::function<void(const Outcome&, const net::HttpResponse&)> k) {
        MainThreadHandle mainThread = services::MainThreadQueue();
        std::weak_ptr<Core> self = weak_from_this();
        const std::string text = api::SigningText(request);
        setup.keys->Sign(key->secret, text, [mainThread, self, request = std::move(request), k = std::move(k)](std::optional<std::string> signature) mutable {
            mainThread.Post([self, request = std::move(request), k = std::move(k), signature = std::move(signature)]() mutable {
                auto core = self.lock();
                if (!core) return;
                if (!signature) {
                    Outcome outcome;
                    outcome.kind = Kind::Refused;
                    outcome.message = "the device key cannot sign";
                    return k(outcome, net::HttpResponse{});
                }
                api::AddSignature(request, core->player.id, Base64(*signature));
                core->Send(std::move(request), std::move(k));
            });
        });
    }

    void SayUnreadable(const std::string& why) {
        // Once a run: a service that keeps sending what we cannot read would fill the log.
        if (unreadableSaid) return;
        unreadableSaid = true;
        Log::Warning("Leaderboard: the service at " + setup.http->Describe() + " sent an answer the game cannot read (" + why + ")");
    }

    // The device's key, made on first use, then the player registered for it. k learns
    // whether the player is registered, and if not, what the service said.
    void EnsureRegistered(std::function<void(bool, const Outcome&)> k) {
        Load();
        if (key && !player.id.empty()) return k(true, Outcome{Kind::Done, 200, "", "", 0});
        if (HoldLeft() > 0) return k(false, Outcome{Kind::Busy, 429, "rate_limited", "the service asked us to wait", HoldLeft()});
        registering.push_back(std::move(k));
        if (registering.size() > 1) return;
        if (key) return Register();
        MainThreadHandle mainThread = services::MainThreadQueue();
        std::weak_ptr<Core> self = weak_from_this();
        setup.keys->Create([mainThread, self](std::optional<net::NewKey> made) {
            mainThread.Post([self, made = std::move(made)] {
                auto core = self.lock();
                if (!core) return;
                if (!made) {
                    Log::Warning("Leaderboard: this device cannot make a signing key; the shared board is not available");
                    Outcome outcome;
                    outcome.kind = Kind::Refused;
                    outcome.code = "no_key";
                    outcome.message = "this device cannot make a signing key";
                    return core->Registered(false, outcome);
                }
                core->key = OnlineRecords::DeviceKey{made->secret, made->publicKey};
                OnlineRecords::SaveKey(*core->key);
                core->Register();
            });
        });
    }

    void Register() {
        Send(api::Register(Base64(key->publicKey)), [this](const Outcome& outcome, const net::HttpResponse& response) {
            if (outcome.kind != Kind::Done) return Registered(false, outcome);
            std::string problem;
            auto answer = api::ParsePlayer(response.body, problem);
            if (!answer) {
                SayUnreadable(problem);
                Outcome unreadable{Kind::Unreadable, response.status, "", problem, 0};
                return Registered(false, unreadable);
            }
            player = {answer->id, answer->name};
            OnlineRecords::SavePlayer(player);
            Log::Info("Leaderboard: registered with " + setup.http->Describe() + " as " + Shown(player.name));
            Registered(true, outcome);
        });
    }

    void Registered(bool ok, const Outcome& outcome) {
        auto waiting = std::move(registering);
        registering.clear();
        for (auto& k : waiting) k(ok, outcome);
    }

    // The queue, oldest first, one score at a time; after runs once the run stops (all sent,
    // or the service cannot take more now).
    void SendQueue(std::function<void()> after) {
        if (after) afterSend.push_back(std::move(after));
        if (sending) return;
        if (queue.empty() || HoldLeft() > 0 || !Engine::Exists()) return FinishSending();
        sending = true;
        EnsureRegistered([this](bool ok, const Outcome& outcome) {
            if (!ok) return StopSending(outcome);
            SendNext();
        });
    }

    void SendNext() {
        if (queue.empty()) return FinishSending();
        const QueuedScore next = queue.front();
        // The service ranks a score only with its game: the best's record is kept beside it.
        const auto score = static_cast<std::int32_t>(next.score);
        const std::string record = next.board == games::kDailyBoard ? SaveData::LoadDailyGameRecord(score) : SaveData::LoadBestGameRecord(score);
        SendSigned(api::Submit(next.board, next.nonce, next.score, next.submitId, record),
                   [this, next](const Outcome& submitted, const net::HttpResponse& answer) { Submitted(next, submitted, answer); });
    }

    void Submitted(const QueuedScore& sent, const Outcome& outcome, const net::HttpResponse& response) {
        if (outcome.kind == Kind::Done) {
            std::string problem;
            if (!api::ParseAccepted(response.body, problem)) {
                SayUnreadable(problem);
                return StopSending(Outcome{Kind::Unreadable, response.status, "", problem, 0});
            }
            Forget(sent);
            retries = 0;
            Log::Info("Leaderboard: the score " + std::to_string(sent.score) + (sent.board == games::kDailyBoard ? " of the daily deal" : "") +
                      " reached " + setup.http->Describe());
            // An open screen shows the score that has just landed.
            if (screen && screen->IsOpen()) screen->Reload();
            return SendNext();
        }
        if (outcome.kind != Kind::Refused) return StopSending(outcome);
        if (outcome.status == 401 || outcome.status == 404) {
            // The service does not know this device's key (its records were reset): register
            // again at the next try, keeping the score.
            Log::Warning("Leaderboard: the service does not know this device (" + outcome.message + "); it will be registered again");
            player = {};
            OnlineRecords::SavePlayer(player);
            return StopSending(outcome);
        }
        // A game dealt from a nonce that is spent or expired cannot be dealt again: refused for
        // good like any other refusal.
        Log::Warning("Leaderboard: the score " + std::to_string(sent.score) + " was refused (" + outcome.message + "); it is not sent again");
        refused.insert(sent.submitId);
        Forget(sent);
        SendNext();
    }

    // Queues a score (once: the same game waiting already says it all) and returns its submit
    // id. A game dealt from a nonce is named by it, so a resend after the answer was lost
    // counts once however it was queued.
    std::string Queue(std::int64_t score, const std::string& board, const std::string& nonce) {
        auto waiting = std::find_if(queue.begin(), queue.end(), [&](const QueuedScore& q) {
            return q.score == score && q.board == board && q.nonce == nonce;
        });
        if (waiting != queue.end()) return waiting->submitId;
        const std::string id = nonce.empty() ? NewSubmitId() : "g" + nonce.substr(0, 63);
        queue.push_back({id, score, board, nonce});
        OnlineRecords::SaveQueue(queue);
        return id;
    }

    // --- deals held ahead ---

    bool Holds(const std::string& board) const {
        auto it = deals.find(board);
        return it != deals.end() && setup.clock() < it->second.usableUntil;
    }

    void FetchDeal(const std::string& board) {
        if (fetchingDeals.contains(board) || HoldLeft() > 0 || !Engine::Exists()) return;
        fetchingDeals.insert(board);
        EnsureRegistered([this, board](bool ok, const Outcome& outcome) {
            if (!ok) return DealFailed(board, outcome.message);
            SendSigned(api::NewGame(board), [this, board](const Outcome& answered, const net::HttpResponse& response) {
                if (answered.kind != Kind::Done) return DealFailed(board, answered.message);
                std::string problem;
                auto answer = api::ParseDeal(response.body, board, problem);
                if (!answer) {
                    SayUnreadable(problem);
                    return DealFailed(board, problem);
                }
                fetchingDeals.erase(board);
                dealFailureSaid.erase(board);
                const double now = setup.clock();
                deals[board] = {answer->deal, now + answer->lifetime - kDealLeastLife, now + answer->lifetime / 2};
            });
        });
    }

    void DealFailed(const std::string& board, const std::string& why) {
        fetchingDeals.erase(board);
        // Said once until a deal comes again: the Menu asks every half minute.
        if (dealFailureSaid.insert(board).second)
            Log::Info("Leaderboard: no " + board + " deal from " + setup.http->Describe() + " (" + why + "); games are dealt on this device");
    }

    void Forget(const QueuedScore& sent) {
        std::erase(queue, sent);
        OnlineRecords::SaveQueue(queue);
    }

    bool RetryTick() {
        if (queue.empty()) return false;
        if (setup.clock() < retryAt) return true;
        SendQueue(nullptr);
        return false;
    }

    void RetryLater() {
        retryAt = setup.clock() + std::min(kRetryLongest, kRetryFirst * std::pow(2.0, retries));
        ++retries;
        retryTicker.Wake();
    }

    void StopSending(const Outcome& outcome) {
        if ((outcome.kind == Kind::Unreachable || outcome.kind == Kind::Unreadable) && !queue.empty()) RetryLater();
        if (outcome.kind == Kind::Busy)
            Log::Info("Leaderboard: the service is busy; " + std::to_string(queue.size()) + " score(s) wait " +
                      std::to_string(static_cast<int>(std::ceil(outcome.retryAfter))) + " s");
        else if (outcome.kind != Kind::Done)
            Log::Info("Leaderboard: " + setup.http->Describe() + " cannot take scores now (" + outcome.message + "); " +
                      std::to_string(queue.size()) + " score(s) kept to send later");
        FinishSending();
    }

    void FinishSending() {
        sending = false;
        auto waiting = std::move(afterSend);
        afterSend.clear();
        for (auto& k : waiting) k();
    }

    // --- this device's own scores, for the offline view ---

    LeaderboardStore* Local() {
        if (localOpened) return local.get();
        localOpened = true;
        try {
            local = setup.dataFolder ? LeaderboardStore::OpenFolder(*setup.dataFolder) : LeaderboardStore::InMemory();
        } catch (const std::exception& e) {
            Log::Warning(std::string("Local leaderboard unavailable (") + e.what() + ")");
        }
        return local.get();
    }

    void KeepLocally(std::int64_t score) {
        if (LeaderboardStore* store = Local()) {
            try {
                store->Submit(kBoard, kLocalPlayer, kLocalName, score);
            } catch (const std::exception& e) {
                Log::Warning(std::string("Local leaderboard: the score was not kept (") + e.what() + ")");
            }
        }
    }

    games::BoardRead OfflineRead(const std::string& board, const std::string& problem = kOfflineNotice) {
        games::BoardRead read;
        read.offline = true;
        read.problem = problem;
        // This device keeps its ordinary games only: the day's deal is the service's alone.
        if (board == games::kDailyBoard) {
            read.problem = kDailyOfflineNotice;
            return read;
        }
        if (LeaderboardStore* store = Local()) {
            try {
                std::int64_t rank = 0;
                for (const LeaderboardEntry& e : store->Entries(kBoard)) {
                    // The device keeps the game of its best: that one can be watched.
                    const bool kept = !SaveData::LoadBestGameRecord(static_cast<std::int32_t>(e.score)).empty();
                    read.entries.push_back({++rank, e.playerId, e.playerName, e.score, kept});
                }
            } catch (const std::exception& e) {
                Log::Warning(std::string("Local leaderboard unreadable (") + e.what() + ")");
            }
        }
        read.total = static_cast<std::int64_t>(read.entries.size());
        return read;
    }

    games::BoardRead BusyRead() {
        games::BoardRead read;
        read.problem = "The leaderboard is busy: try again in " + std::to_string(static_cast<int>(std::ceil(HoldLeft()))) + " s.";
        return read;
    }

    // A board read's answer: the board, or what to show instead.
    games::BoardRead ReadOf(const std::string& board, const Outcome& outcome, const net::HttpResponse& response) {
        switch (outcome.kind) {
            case Kind::Done: {
                std::string problem;
                if (auto read = api::ParseBoard(response.body, problem)) return *read;
                SayUnreadable(problem);
                return OfflineRead(board, kUnreadableNotice);
            }
            case Kind::Busy: return BusyRead();
            case Kind::Unreachable: return OfflineRead(board);
            case Kind::Unreadable: return OfflineRead(board, kUnreadableNotice);
            case Kind::Refused: break;
        }
        // No entry in that span (or no board yet) is an empty board, not a fault.
        if (outcome.status == 404) {
            games::BoardRead empty;
            empty.ok = true;
            return empty;
        }
        games::BoardRead read;
        read.problem = "The leaderboard refused: " + outcome.message;
        return read;
    }

    void Read(const std::string& board, net::HttpRequest request, games::ReadDone done) {
        if (HoldLeft() > 0) return done(BusyRead());
        Send(std::move(request), [this, board, done = std::move(done)](const Outcome& outcome, const net::HttpResponse& response) {
            done(ReadOf(board, outcome, response));
        });
    }

    // Reads about the player need the player's id: registration first.
    void ReadForPlayer(const std::string& board, std::function<net::HttpRequest()> request, games::ReadDone done) {
        EnsureRegistered([this, board, request = std::move(request), done = std::move(done)](bool ok, const Outcome& outcome) {
            if (ok) return Read(board, request(), done);
            done(outcome.kind == Kind::Busy ? BusyRead() : OfflineRead(board));
        });
    }
};

OnlineGames::OnlineGames(OnlineSetup setup) : core_(std::make_shared<Core>(std::move(setup))) {
    backKeyTaker_ = BackKey::AddTaker([core = std::weak_ptr<Core>(core_)] {
        auto self = core.lock();
        return self && self->screen && self->screen->Close();
    });
}

OnlineGames::~OnlineGames() {
    BackKey::RemoveTaker(backKeyTaker_);
    if (core_->screen) core_->screen->Close();
}

bool OnlineGames::ScreenOpen() const { return core_->screen && core_->screen->IsOpen(); }
bool OnlineGames::CloseScreen() { return core_->screen && core_->screen->Close(); }
std::vector<QueuedScore> OnlineGames::Queued() const {
    core_->Load();
    return core_->queue;
}
std::string OnlineGames::Address() const { return core_->setup.http->Describe(); }

void OnlineGames::Initialize(const games::Configuration&) {}
void OnlineGames::EnableDebugLog(bool) {}
bool OnlineGames::Activate() { return true; }

void OnlineGames::Authenticate(games::Done done) {
    core_->EnsureRegistered([done = std::move(done)](bool ok, const Outcome& outcome) {
        // Unreachable, busy or out of order, the player is signed in on this device all the
        // same: the service hears of the device when it can, and the board shows this
        // device's scores meanwhile. Only a refusal is a failed sign-in.
        const bool signedIn = ok || outcome.kind != Kind::Refused;
        if (!signedIn) Log::Warning("Leaderboard: sign-in refused (" + outcome.message + ")");
        if (done) done(signedIn);
    });
}

void OnlineGames::ReportScore(std::int64_t score, const std::string&, games::Done done) {
    Core& core = *core_;
    core.Load();
    if (!core.boardUsed) {
        core.boardUsed = true;
        OnlineRecords::SaveBoardUsed();
    }
    core.KeepLocally(score);
    // The best dealt by the service goes with its nonce: the record was dealt from it.
    const std::string id = core.Queue(score, games::kMainBoard, SaveData::LoadBestGameNonce(static_cast<std::int32_t>(score)));
    std::weak_ptr<Core> self = core_;
    core.SendQueue([self, id, done = std::move(done)] {
        auto c = self.lock();
        if (!c || !done) return;
        const bool stillQueued = std::any_of(c->queue.begin(), c->queue.end(), [&](const QueuedScore& q) { return q.submitId == id; });
        done(!stillQueued && !c->refused.contains(id));
    });
}

void OnlineGames::ShowLeaderboard(const std::string& leaderboardId) {
    if (!core_->screen) core_->screen = std::make_shared<BoardScreen>(leaderboardId);
    core_->screen->Open();
}

void OnlineGames::ShowAllLeaderboards() { ShowLeaderboard(kBoard); }
void OnlineGames::SignOut() {}

void OnlineGames::LoadTop(const std::string& leaderboardId, games::Span span, int limit, games::ReadDone done) {
    core_->Load();
    const BoardRequest of = BoardOf(leaderboardId);
    core_->Read(of.board, api::Top(of.board, span, limit, of.serverDealtOnly), std::move(done));
}

void OnlineGames::LoadRank(const std::string& leaderboardId, games::Span span, games::ReadDone done) {
    Core* core = core_.get();
    const BoardRequest of = BoardOf(leaderboardId);
    core->ReadForPlayer(of.board, [core, of, span] { return api::Rank(of.board, span, core->player.id, of.serverDealtOnly); },
                        std::move(done));
}

void OnlineGames::LoadAround(const std::string& leaderboardId, games::Span span, int radius, games::ReadDone done) {
    Core* core = core_.get();
    const BoardRequest of = BoardOf(leaderboardId);
    core->ReadForPlayer(
        of.board, [core, of, span, radius] { return api::Around(of.board, span, core->player.id, radius, of.serverDealtOnly); },
        std::move(done));
}

void OnlineGames::LoadRecord(const std::string& leaderboardId, games::Span span, const std::string& playerId, games::RecordDone done) {
    // This device's own rows (offline) are its kept best.
    if (playerId == kLocalPlayer) {
        const std::string kept = SaveData::LoadBestGameRecord(SaveData::HighScore);
        return done(!kept.empty(), kept, kept.empty() ? "This device keeps no game of that score." : "");
    }
    core_->Load();
    core_->Send(api::Record(BoardOf(leaderboardId).board, span, playerId), [done = std::move(done)](const Outcome& outcome, const net::HttpResponse& response) {
        if (outcome.kind == Kind::Done) {
            std::string problem;
            if (auto record = api::ParseRecord(response.body, problem)) return done(true, *record, "");
            return done(false, "", "The leaderboard's answer could not be read.");
        }
        if (outcome.status == 404) return done(false, "", "The leaderboard no longer keeps that game.");
        if (outcome.kind == Kind::Refused) return done(false, "", "The leaderboard refused: " + outcome.message);
        done(false, "", "The leaderboard cannot be reached; try again later.");
    });
}

std::string OnlineGames::PlayerId() const {
    core_->Load();
    return core_->player.id;
}

std::string OnlineGames::PlayerName() const {
    core_->Load();
    return core_->player.name;
}

void OnlineGames::Rename(const std::string& wanted, games::RenameDone done) {
    const std::string name = Trimmed(wanted);
    if (name.empty()) return done(false, "A name needs at least one letter.");
    Core* core = core_.get();
    core->EnsureRegistered([core, name, done = std::move(done)](bool ok, const Outcome& outcome) {
        if (!ok) return done(false, outcome.kind == Kind::Refused ? outcome.message : "The leaderboard cannot be reached; try again later.");
        core->SendSigned(api::Rename(core->player.id, name), [core, done](const Outcome& renamed, const net::HttpResponse& response) {
            switch (renamed.kind) {
                case Kind::Done: {
                    std::string problem;
                    auto given = api::ParseName(response.body, problem);
                    if (!given) {
                        core->SayUnreadable(problem);
                        return done(false, "The leaderboard's answer could not be read.");
                    }
                    core->player.name = *given;
                    OnlineRecords::SavePlayer(core->player);
                    return done(true, "");
                }
                case Kind::Refused: return done(false, renamed.message);
                case Kind::Busy: return done(false, core->BusyRead().problem);
                default: return done(false, "The leaderboard cannot be reached; try again later.");
            }
        });
    });
}

void OnlineGames::SceneStarted() {
    // The first scene of a run is the game's start: what an earlier run could not send goes now.
    if (core_->startSeen) return;
    core_->startSeen = true;
    core_->Load();
    if (!core_->queue.empty()) core_->SendQueue(nullptr);
}

void OnlineGames::GameEnded() {
    core_->Load();
    if (core_->boardUsed && !core_->queue.empty()) core_->SendQueue(nullptr);
}

void OnlineGames::OnlineAgain() {
    core_->Load();
    if (!core_->queue.empty()) core_->SendQueue(nullptr);
    PrepareDeals();
}

void OnlineGames::PrepareDeals() {
    Core& core = *core_;
    core.Load();
    for (const char* board : {games::kMainBoard, games::kDailyBoard}) {
        auto held = core.deals.find(board);
        if (held == core.deals.end() || core.setup.clock() >= held->second.refreshAfter) core.FetchDeal(board);
    }
}

bool OnlineGames::HoldsDeal(const std::string& board) const { return core_->Holds(board); }

std::optional<games::Deal> OnlineGames::TakeDeal(const std::string& board) {
    Core& core = *core_;
    if (!core.Holds(board)) {
        core.FetchDeal(board);
        return std::nullopt;
    }
    games::Deal deal = std::move(core.deals[board].deal);
    core.deals.erase(board);
    // The next game (a replay from the game over) finds its deal waiting.
    core.FetchDeal(board);
    return deal;
}

void OnlineGames::ReportDealtGame(const games::Deal& deal, std::int64_t score) {
    Core& core = *core_;
    core.Load();
    if (!deal.Daily()) core.KeepLocally(score);
    core.Queue(score, deal.board, deal.nonce);
    core.SendQueue(nullptr);
}
