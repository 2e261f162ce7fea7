/*
 * Keeps the queue of pending answers, the score store and the leaderboard screen in one shared
 * core, to which the public methods hand their work. Sign-ins and score reports are queued with a
 * due time and answered when the frame ticker runs the core's tick, while activation, sign-out and
 * opening the screen act at once. A score is kept only if the player is signed in when its answer
 * falls due, not when it was reported. The screen is drawn from the store as it stands and built
 * anew when a score lands or the scene drops it. Queued answers and button handlers hold the core
 * weakly, so they do nothing once it is gone.
 */
#include "services/standin/LocalGames.h"

#include <exception>
#include <functional>

#include "engine/BackKey.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "services/standin/FrameTicker.h"
#include "services/standin/LeaderboardStore.h"
#include "services/standin/Overlay.h"

namespace {
constexpr int kRowsShown = 10;
constexpr Color kGold{1.0f, 0.82f, 0.25f, 1};

// With no engine the clock stands at 0: an answer asked for then with a latency of 0.3 is due at
// game time 0.3.
double Now() { return Engine::Exists() ? Engine::Current().GameTime() : 0.0; }
}  // namespace

struct LocalGames::Core : std::enable_shared_from_this<Core> {
    explicit Core(const LocalGamesScript& s) : script(s), ticker([this] { return Tick(); }) {}

    // The owner's own script, not a copy: a change to it also affects answers already queued,
    // except for their due time, which is fixed when they are queued.
    const LocalGamesScript& script;
    Stats stats;
    FrameTicker ticker;
    struct Answer {
        double at;
        std::function<void()> deliver;
    };
    std::vector<Answer> answers;
    std::unique_ptr<LeaderboardStore> store;
    std::optional<std::filesystem::path> storeFolder;
    bool storeOpened = false;
    bool lossReported = false;

    // The screen on display: a board's id, or all boards.
    bool screenOpen = false;
    std::optional<std::string> screenBoard;
    Ref<SceneObject> view;

    void Later(std::function<void()> deliver) {
        answers.push_back({Now() + script.latency, std::move(deliver)});
        ticker.Wake();
    }

    // True while an answer is waiting or the screen is open; whatever starts either one also wakes
    // the ticker.
    bool Tick() {
        const double now = Now();
        std::vector<Answer> due;
        // Due answers are moved out before any is run, because a callback may ask for something
        // new and so grow this vector. At time 5.0 an answer due at 5.0 goes out and one due at
        // 5.1 stays.
        std::erase_if(answers, [&](Answer& a) {
            if (a.at > now) return false;
            due.push_back(std::move(a));
            return true;
        });
        for (Answer& answer : due) answer.deliver();
        if (screenOpen && !view) BuildScreen();  // the scene changed under the screen
        return !answers.empty() || screenOpen;
    }

    // Opened on first use, in the folder the script names at that moment.
    LeaderboardStore* Store() {
        // The flag is needed besides the folder: at the start both folders may be empty and would
        // compare equal with no store made. It is also set when opening fails, so a failed folder
        // gives null without another try until the script names a different one.
        if (storeOpened && storeFolder == script.dataFolder) return store.get();
        storeOpened = true;
        storeFolder = script.dataFolder;
        try {
            store = storeFolder ? LeaderboardStore::OpenFolder(*storeFolder) : LeaderboardStore::InMemory();
        } catch (const std::exception& e) {
            Log::Warning(std::string("Local leaderboard unavailable (") + e.what() + ")");
            store = nullptr;
        }
        return store.get();
    }

    bool Submit(std::int64_t score, const std::string& board) {
        if (!stats.signedIn || script.reportFails) return false;
        LeaderboardStore* s = Store();
        if (!s) return false;
        try {
            // The store takes the score into memory before it writes, so a score refused here can
            // still appear when the screen is next built.
            return s->Submit(board, script.playerId, script.playerName, score);
        } catch (const std::exception& e) {
            // Said once a run: a failing disk would otherwise fill the log game by game.
            if (!lossReported)
                Log::Warning(std::string("Local leaderboard: the score was not kept (") + e.what() +
                             "); later scores that fail to be kept are not reported again");
            lossReported = true;
            return false;
        }
    }

    void Open(std::optional<std::string> board) {
        // Read before the board is moved from below.
        stats.screens.push_back(board.value_or(""));
        overlay::Remove(view);
        screenOpen = true;
        screenBoard = std::move(board);
        BuildScreen();
        ticker.Wake();
    }

    void Close() {
        // Without this the next tick would find an open screen with no view and build it again.
        screenOpen = false;
        overlay::Remove(view);
    }

    // Each row's text, and whether it is the local player's.
    std::vector<std::pair<std::string, bool>> Rows() {
        std::vector<std::pair<std::string, bool>> rows;
        LeaderboardStore* s = Store();
        if (!s) return rows;
        try {
            if (screenBoard) {
                auto entries = s->Entries(*screenBoard);
                // On screen the player's rows are told by their colour, not by a mark.
                auto lines = LeaderboardLines(entries, script.playerId, false);
                // There is one line per entry in the same order, so one index serves both.
                for (std::size_t i = 0; i < lines.size(); ++i) rows.emplace_back(lines[i], entries[i].playerId == script.playerId);
            } else {
                for (const std::string& board : s->Boards()) {
                    auto entries = s->Entries(board);
                    // A listed board has at least one score and its entries come best first, so
                    // the front exists and is the top score.
                    rows.emplace_back(board + "   top " + std::to_string(entries.front().score), false);
                }
            }
        } catch (const std::exception& e) {
            Log::Warning(std::string("Local leaderboard unreadable (") + e.what() + ")");
            rows.clear();
        }
        return rows;
    }

    void BuildScreen() {
        SceneObject* root = overlay::CreateRoot("LocalGames");
        // The view is then left unset, and the tick tries again while the screen is open.
        if (!root) return;
        const Vec2 canvas = overlay::CanvasSize();
        // Dark enough that the scene's own title does not show through around the panel.
        SceneObject& screen = overlay::Image(*root, "LeaderboardScreen", {}, canvas, "", Color{0, 0, 0, 0.88f}, true);
        SceneObject& panel = overlay::Panel(screen, "LeaderboardPanel", {1040, 1500}, "leaderboard_panel", Color{0.1f, 0.16f, 0.3f, 1});
        overlay::Label(panel, "LeaderboardTitle", {0, 620, 0}, screenBoard ? script.boardTitle : "Leaderboards", 80);
        auto rows = Rows();
        bool yours = false;
        // Also shown when the store could not be opened or read.
        if (rows.empty()) overlay::Label(panel, "LeaderboardEmpty", {0, 300, 0}, "No scores yet", 56);
        // Rows run from y 470 down to -430 for the tenth, which leaves room for the legend at
        // -520. A player ranked eleventh gets neither a gold row nor the legend.
        for (int i = 0; i < kRowsShown && i < static_cast<int>(rows.size()); ++i) {
            overlay::Label(panel, "LeaderboardRow" + std::to_string(i + 1), {0, 470.0f - 100.0f * static_cast<float>(i), 0}, rows[i].first, 52,
                           rows[i].second ? kGold : Colors::White);
            yours = yours || rows[i].second;
        }
        if (yours) overlay::Label(panel, "LeaderboardLegend", {0, -520, 0}, "Your scores are in gold", 44, kGold);
        std::weak_ptr<Core> self = weak_from_this();
        Button& close = overlay::ButtonObject(panel, "LeaderboardCloseButton", {0, -640, 0}, {360, 120}, "button_close");
        close.Object().Add<TextLabel>().text = "Close";
        close.onClick.Add([self] {
            if (auto core = self.lock()) core->Close();
        });
        view = root;
    }
};

LocalGames::LocalGames() : core_(std::make_shared<Core>(script)) {
    // The leaderboard screen closes on the back key, which then does nothing else.
    backKeyTaker_ = BackKey::AddTaker([core = std::weak_ptr<Core>(core_)] {
        auto self = core.lock();
        if (!self || !self->screenOpen) return false;
        self->Close();
        return true;
    });
}

// The view belongs to the scene, so it has to be removed by hand. Answers still queued go with the
// core, and their callbacks are not called.
LocalGames::~LocalGames() {
    BackKey::RemoveTaker(backKeyTaker_);
    overlay::Remove(core_->view);
}

LocalGames& LocalGames::Use() {
    if (auto* local = dynamic_cast<LocalGames*>(&games::ActiveBackend())) return *local;
    auto local = std::make_shared<LocalGames>();
    games::Install(local);
    return *local;
}

const LocalGames::Stats& LocalGames::stats() const { return core_->stats; }
bool LocalGames::ScreenOpen() const { return core_->screenOpen; }

bool LocalGames::CloseScreen() {
    if (!core_->screenOpen) return false;
    core_->Close();
    return true;
}

void LocalGames::Initialize(const games::Configuration&) { ++core_->stats.initializations; }
void LocalGames::EnableDebugLog(bool enabled) { core_->stats.debugLog = enabled; }

bool LocalGames::Activate() {
    ++core_->stats.activations;
    return !script.activationFails;
}

void LocalGames::Authenticate(games::Done done) {
    ++core_->stats.authentications;
    std::weak_ptr<Core> self = core_;
    core_->Later([self, done = std::move(done)] {
        auto core = self.lock();
        if (!core) return;
        const bool success = core->script.signIn == LocalGamesScript::SignIn::Succeeds;
        // A failed or cancelled sign-in also signs out a player who was signed in before.
        core->stats.signedIn = success;
        if (done) done(success);
    });
}

// Answers due in the same tick go out in the order asked: with a latency of 0.3, a sign-in and
// then a report both made at 2.0 are answered at 2.3, and the report finds the player signed in.
void LocalGames::ReportScore(std::int64_t score, const std::string& leaderboardId, games::Done done) {
    std::weak_ptr<Core> self = core_;
    core_->Later([self, score, leaderboardId, done = std::move(done)] {
        auto core = self.lock();
        if (!core) return;
        const bool success = core->Submit(score, leaderboardId);
        core->stats.reports.push_back({score, leaderboardId, success});
        // An open screen shows the score that has just landed.
        if (success && core->screenOpen) {
            overlay::Remove(core->view);
            core->BuildScreen();
        }
        if (done) done(success);
    });
}

void LocalGames::ShowLeaderboard(const std::string& leaderboardId) { core_->Open(leaderboardId); }
void LocalGames::ShowAllLeaderboards() { core_->Open(std::nullopt); }

void LocalGames::SignOut() {
    ++core_->stats.signOuts;
    core_->stats.signedIn = false;
}
