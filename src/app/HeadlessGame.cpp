#include "app/HeadlessGame.h"

#include <cmath>
#include <random>
#include <sstream>

#include "app/AutoplayBot.h"
#include "app/GameSession.h"
#include "backends/headless/HeadlessBackend.h"
#include "board/BoardManager.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/time/WallClock.h"
#include "hearts_items/HeartRechargeManager.h"
#include "hearts_items/ItemManager.h"
#include "persistence/SaveData.h"
#include "play/GUIManager.h"
#include "scenes/SceneNames.h"
#include "services/standin/HouseAds.h"
#include "services/standin/LocalGames.h"
#include "shell/GameManager.h"

namespace {
// A game that has not ended after this much virtual time is stuck.
constexpr double kGameTimeLimit = 600;
// Every few games the player goes back to the menu instead of replaying.
constexpr int kGamesPerMenuVisit = 3;

// Drives the scenes as a player would: taps controls once the scene has faded in, waits for
// hearts, plays each game with the bot, and takes the after-game choice.
class Player {
public:
    Player(HeadlessBackend& backend, std::uint64_t seed) : backend_(backend), bot_(seed), random_(seed * 31 + 7) {}

    SceneObject* Find(const char* name) const { return backend_.engine().Scenes().Active()->FindObject(name); }
    bool SceneIs(const std::string& name) const { return backend_.engine().Scenes().ActiveName() == name; }
    bool Settled() {
        // The fader covers the scene while it fades in; look it up once per scene.
        Scene* scene = backend_.engine().Scenes().Active();
        if (scene != faderScene_) {
            faderScene_ = scene;
            fader_ = Find("Fader");
        }
        return !fader_ || !fader_->IsActive();
    }
    double Now() const { return backend_.engine().GameTime(); }

    void Frame() {
        backend_.Frame();
        bot_.AfterFrame(backend_);
        DismissInterstitial();
    }
    // An interstitial between games: closed as soon as it offers its close control.
    void DismissInterstitial() {
        if (HouseAds::Use().Showing() != "interstitial") return;
        SceneObject* close = Find("HouseAdCloseButton");
        if (close && close->IsActive()) backend_.Tap(*close);
    }
    bool Visible(const char* name) const {
        SceneObject* object = Find(name);
        return object && object->IsActive();
    }
    // Frames until the condition holds; false when limit seconds pass first.
    template <class Condition>
    bool Await(Condition condition, double limit) {
        double until = Now() + limit;
        while (!condition()) {
            if (Now() > until) return false;
            Frame();
        }
        return true;
    }
    void Tap(const char* name) {
        if (SceneObject* control = Find(name)) backend_.Tap(*control);
    }

    // From the Menu into a new game: spend a heart on the play button, waiting for one if none
    // is left. False when the Game scene never came.
    bool StartFromMenu() {
        if (!Await([&] { return SceneIs(kMenuScene) && Settled(); }, 60)) return false;
        // Now and then a look at the leaderboard first.
        if (++menuVisits_ % 2 == 0) LookAtLeaderboard();
        auto* hearts = backend_.engine().Scenes().FindActive<HeartRechargeManager>();
        // A heart comes every five minutes; a player waits for it.
        if (hearts && !Await([&] { return hearts->HeartAmount() >= 1; }, 330)) return false;
        Tap("PlayButton");
        return Await([&] { return SceneIs(kGameScene) && Settled(); }, 60);
    }

    struct Result {
        bool ended = false;
        int score = 0, moves = 0, clears = 0, maxCombo = 0, items = 0;
    };

    Result PlayOneGame() {
        Result result;
        bot_.Reset();
        bot_.moves = 0;
        bot_.maxCombo = 0;
        clears_ = 0;
        BoardManager::onColumnCredited = [this](const BoardManager::ColumnCredit& c) { clears_ += c.nullCount; };

        // Moments of this game at which the player is interrupted or reaches for the shuffle.
        std::uniform_real_distribution<double> moment(2.0, 50.0);
        double focusAt = Now() + moment(random_), focusFor = std::uniform_real_distribution<double>(0.5, 20)(random_);
        double shuffleAt = Now() + moment(random_);
        bool focusLost = false, focusDone = false, shuffled = false;

        double started = Now();
        while (!(GameManager::gameOver && GameManager::Instance()->iPlayState == GameManager::WAIT_STATE)) {
            if (Now() - started > kGameTimeLimit) return result;
            if (!focusDone && !focusLost && Now() >= focusAt) {
                backend_.Focus(false);
                focusLost = true;
            } else if (focusLost && Now() >= focusAt + focusFor) {
                backend_.Focus(true);
                focusLost = false;
                focusDone = true;
            } else if (!focusLost && !shuffled && Now() >= shuffleAt && !BoardManager::IsMatching &&
                       !BoardManager::IsShifting) {
                shuffled = true;
                Shuffle();
                continue;
            }
            if (!focusLost) bot_.BeforeFrame(backend_);
            Frame();
        }
        result.ended = true;
        result.score = GUIManager::Instance()->Score();
        result.moves = bot_.moves;
        result.clears = clears_;
        result.maxCombo = bot_.maxCombo;
        if (auto* item = backend_.engine().Scenes().FindActive<ItemManager>()) result.items = item->itemAmount;
        BoardManager::onColumnCredited = nullptr;
        return result;
    }

    // After the panel: replay, or every few games the menu. False when the next scene never came.
    bool LeaveGame(int game) {
        bool toMenu = game % kGamesPerMenuVisit == 0;
        Tap(toMenu ? "MenuButton" : "ReplayButton");
        if (toMenu) return Await([&] { return SceneIs(kMenuScene) && Settled(); }, 60);
        return Await([&] { return SceneIs(kGameScene) && Settled() && !GameManager::gameOver; }, 60);
    }

private:
    void Pause(double seconds) {
        Await([] { return false; }, seconds);
    }

    void LookAtLeaderboard() {
        Tap("MenuLeaderboardButton");
        if (!Await([] { return LocalGames::Use().ScreenOpen(); }, 3)) return;
        Pause(1.0);
        Tap("LeaderboardCloseButton");
        Await([] { return !LocalGames::Use().ScreenOpen(); }, 2);
    }

    // The shuffle control: spends an item, or with none left opens the popup, where the player
    // watches a rewarded ad for more and closes the popup again.
    void Shuffle() {
        Tap("ShuffleButton");
        Pause(0.2);  // the button fires 0.1 s after the tap
        if (!GameManager::bPopup) return;
        Pause(0.6);
        Tap("WatchAdButton");
        if (Await([] { return HouseAds::Use().Showing() == "rewarded"; }, 2.0)) {
            // The countdown runs, the reward comes, then the ad offers its close control.
            Await([&] { return Visible("HouseAdCloseButton"); }, 15.0);
            Pause(0.4);
            Tap("HouseAdCloseButton");
            Await([] { return HouseAds::Use().Showing().empty(); }, 2.0);
        }
        Pause(0.5);
        if (GameManager::bPopup) Tap("PopupCloseButton");
        Await([] { return !GameManager::bPopup; }, 2.0);
    }

    HeadlessBackend& backend_;
    Scene* faderScene_ = nullptr;
    Ref<SceneObject> fader_;
    AutoplayBot bot_;
    std::mt19937_64 random_;
    int clears_ = 0;
    int menuVisits_ = 0;
};
}  // namespace

int RunHeadlessGame(const GameOptions& options, std::ostream& out, std::ostream& err) {
    GameSession session(options, err);
    if (!session.Ready()) return 1;
    std::uint64_t seed = options.seed.value_or(1);
    Random::Seed(seed);

    HeadlessBackend backend(options.fps);
    // Saved times (the quit time, heart countdowns) follow the virtual clock from the real
    // time at launch, so that a run of many games sees hearts recharge as a player would.
    std::int64_t launchMicros = WallClock::UnixMicrosNow();
    WallClock::SetSource([&backend, launchMicros] { return launchMicros + backend.Milliseconds() * 1000; });
    struct RestoreClock {
        ~RestoreClock() { WallClock::SetSource(nullptr); }
    } restoreClock;

    RegisterGameScenes(backend.engine().Scenes());
    backend.engine().Scenes().LoadNow(kMenuScene);
    Player player(backend, seed ^ 0x9e3779b97f4a7c15ULL);

    long long totalScore = 0;
    bool inGame = false;
    for (int game = 1; game <= options.games; ++game) {
        if (!inGame && !player.StartFromMenu()) {
            err << "match3: game " << game << " could not be started from the menu (seed " << seed << ")\n";
            return 1;
        }
        Player::Result result = player.PlayOneGame();
        if (!result.ended) {
            err << "match3: game " << game << " did not reach game over within 10 minutes of virtual time (seed "
                << seed << ")\n";
            return 1;
        }
        totalScore += result.score;
        out << "game " << game << ": score=" << result.score << " moves=" << result.moves
            << " best=" << SaveData::HighScore << " clears=" << result.clears << " maxcombo=" << result.maxCombo
            << " hearts=" << SaveData::LoadHeartInfo() << " items=" << result.items
            << " ads=" << HouseAds::Use().stats().interstitialsShown << " rewards=" << HouseAds::Use().stats().rewardsEarned
            << "\n";
        out.flush();
        if (game < options.games) {
            if (!player.LeaveGame(game)) {
                err << "match3: after game " << game << " the next scene did not come (seed " << seed << ")\n";
                return 1;
            }
            inGame = player.SceneIs(kGameScene);
        }
    }
    std::ostringstream mean;
    mean.setf(std::ios::fixed);
    mean.precision(1);
    mean << static_cast<double>(totalScore) / options.games;
    out << options.games << " games: mean score " << mean.str() << ", best " << SaveData::HighScore << "\n";
    backend.Quit();
    backend.Frame();
    return 0;
}
