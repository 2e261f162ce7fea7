#include "app/HeadlessGame.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "app/AutoplayBot.h"
#include "app/BestGameRecord.h"
#include "app/GameRecorder.h"
#include "app/GameReplay.h"
#include "app/GameSession.h"
#include "app/InvariantChecker.h"
#include "backends/headless/HeadlessBackend.h"
#include "board/BoardManager.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/time/WallClock.h"
#include "hearts_items/HeartRechargeManager.h"
#include "hearts_items/ItemManager.h"
#include "persistence/SaveData.h"
#include "play/GUIManager.h"
#include "scenes/SceneNames.h"
#include "services/online/OnlineGames.h"
#include "services/standin/HouseAds.h"
#include "shell/GameManager.h"

namespace {
// A game in which nothing has scored for this much virtual time is stuck: without bonus time
// the clock runs out within a minute, and the longest pause (focus lost) is 20 s. A player who
// keeps earning bonus time plays on, so a good game may last well past ten minutes.
constexpr double kIdleLimit = 180;
// A game still scoring after this much virtual time has run away (bonus time credited faster
// than the clock runs): that is a fault too.
constexpr double kGameTimeLimit = 6 * 3600;
// Every few games the player goes back to the menu instead of replaying.
constexpr int kGamesPerMenuVisit = 3;

struct BrokenInvariant {
    std::string what;
};

// Drives the scenes as a player would: taps controls once the scene has faded in, waits for
// hearts, plays each game with the bot, and takes the after-game choice. In a chaos run it
// also presses the back key, loses focus, works the item popup and lets the ad network
// misbehave at random moments, and checks the game's invariants after every frame.
class Player {
public:
    Player(HeadlessBackend& backend, std::uint64_t seed, bool chaos)
        : backend_(backend), bot_(seed), random_(seed * 31 + 7), chaos_(chaos) {}

    SceneObject* Find(const char* name) const { return backend_.engine().Scenes().Active()->FindObject(name); }
    bool SceneIs(const std::string& name) const { return backend_.engine().Scenes().ActiveName() == name; }
    bool Visible(const char* name) const {
        SceneObject* object = Find(name);
        return object && object->IsActive();
    }
    bool Settled() {
        // The fader covers the scene while it fades in. The one found reads absent once its
        // scene is gone; then look again (a scene's address says nothing: a new scene may be
        // made where the old one was freed).
        if (!fader_) fader_ = Find("Fader");
        return !fader_ || !fader_->IsActive();
    }
    double Now() const { return backend_.engine().GameTime(); }

    void Frame() {
        backend_.Frame();
        bot_.AfterFrame(backend_);
        if (chaos_)
            if (auto broken = checker_.AfterFrame(backend_)) throw BrokenInvariant{*broken};
        DismissInterstitial();
    }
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
        SceneObject* control = Find(name);
        if (!control) return;
        backend_.PointerDown(backend_.ScreenPointOfUiObject(*control));
        Frame();
        backend_.PointerUp(backend_.ScreenPointOfUiObject(*control));
        Frame();
    }
    void BackKey() {
        backend_.KeyUp(Key::Escape);
        Frame();
    }

    // From the Menu into a new game: spend a heart on the play button, waiting for one if none
    // is left. False when the Game scene never came.
    bool StartFromMenu() {
        if (!Await([&] { return SceneIs(kMenuScene) && Settled(); }, 60)) return false;
        if (chaos_) CheckSettled();
        // Now and then a look at the leaderboard first.
        if (++menuVisits_ % 2 == 0) LookAtLeaderboard();
        auto* hearts = backend_.engine().Scenes().FindActive<HeartRechargeManager>();
        // A heart comes every five minutes; a player waits for it.
        if (hearts && !Await([&] { return hearts->HeartAmount() >= 1; }, 330)) return false;
        Tap("PlayButton");
        return Await([&] { return SceneIs(kGameScene) && Settled(); }, 60);
    }

    struct Result {
        bool ended = false;    // the game-over panel came up
        bool left = false;     // the player left the game with the back key first
        int score = 0, moves = 0, clears = 0, maxCombo = 0, items = 0;
        std::string stuck;     // why a game that neither ended nor was left is taken as stuck
    };

    Result PlayOneGame() {
        Result result;
        bot_.Reset();
        bot_.moves = 0;
        bot_.maxCombo = 0;
        clears_ = 0;
        BoardManager::onColumnCredited = [this](const BoardManager::ColumnCredit& c) { clears_ += c.nullCount; };
        if (chaos_) ScriptTheAdNetwork();

        // Moments of this game at which the player is interrupted or reaches for the shuffle.
        std::uniform_real_distribution<double> moment(2.0, 50.0);
        double focusAt = Now() + moment(random_), focusFor = std::uniform_real_distribution<double>(0.5, 20)(random_);
        double shuffleAt = Now() + moment(random_);
        double backAt = chaos_ && Chance(0.2) ? Now() + moment(random_) : -1;
        bool focusLost = false, focusDone = false, shuffled = false;

        const double started = Now();
        double lastScored = started;
        int lastScore = GUIManager::Instance()->Score();
        while (!(GameManager::gameOver && GameManager::Instance()->iPlayState == GameManager::WAIT_STATE)) {
            if (GUIManager::Instance()->Score() != lastScore) {
                lastScore = GUIManager::Instance()->Score();
                lastScored = Now();
            }
            if (Now() - lastScored > kIdleLimit) {
                result.stuck = "nothing scored for " + std::to_string(static_cast<int>(kIdleLimit)) + " s of virtual time";
                return result;
            }
            if (Now() - started > kGameTimeLimit) {
                result.stuck = "still running after " + std::to_string(static_cast<int>(kGameTimeLimit / 3600)) + " hours of virtual time";
                return result;
            }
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
            } else if (backAt > 0 && !focusLost && Now() >= backAt) {
                // Leaving mid-game: the ad opportunity, then the Menu.
                result.score = GUIManager::Instance()->Score();
                Finish(result);
                bot_.LetGo(backend_);
                BackKey();
                result.left = true;
                return result;
            }
            if (!focusLost) bot_.BeforeFrame(backend_);
            Frame();
        }
        bot_.LetGo(backend_);  // a press begun as the clock ran out
        result.ended = true;
        result.score = GUIManager::Instance()->Score();
        Finish(result);
        if (chaos_)
            if (auto broken = checker_.AfterGameOver(result.score)) throw BrokenInvariant{*broken};
        return result;
    }

    // After the panel: replay, or every few games the menu (a chaos run sometimes takes the
    // back key instead). False when the next scene never came.
    bool LeaveGame(int game) {
        bool toMenu = game % kGamesPerMenuVisit == 0;
        if (chaos_ && Chance(0.25)) {
            BackKey();
            toMenu = true;
        } else {
            Tap(toMenu ? "MenuButton" : "ReplayButton");
        }
        if (toMenu) return Await([&] { return SceneIs(kMenuScene) && Settled(); }, 60);
        return Await([&] { return SceneIs(kGameScene) && Settled() && !GameManager::gameOver; }, 60);
    }

    bool InGame() const { return SceneIs(kGameScene); }

private:
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    void Pause(double seconds) {
        Await([] { return false; }, seconds);
    }
    void CheckSettled() {
        if (auto broken = checker_.Settled()) throw BrokenInvariant{*broken};
    }
    void Finish(Result& result) {
        result.moves = bot_.moves;
        result.clears = clears_;
        result.maxCombo = bot_.maxCombo;
        if (auto* item = backend_.engine().Scenes().FindActive<ItemManager>()) result.items = item->itemAmount;
        BoardManager::onColumnCredited = nullptr;
    }

    // An interstitial between games: closed as soon as it offers its close control.
    void DismissInterstitial() {
        if (HouseAds::Use().Showing() != "interstitial") return;
        SceneObject* close = Find("HouseAdCloseButton");
        if (close && close->IsActive()) backend_.Tap(*close);
    }

    // What the ad network does with the next loads and shows of this game.
    void ScriptTheAdNetwork() {
        HouseAdScript& script = HouseAds::Use().script;
        std::uniform_int_distribution<int> pick(0, 5);
        script.interstitial = {};
        script.rewarded = {};
        script.interstitialNeverOpens = script.interstitialNeverCloses = false;
        switch (pick(random_)) {
            case 0: script.interstitial.fill = HouseAdScript::Fill::NoFill; break;
            case 1: script.interstitial.fill = HouseAdScript::Fill::LoadError; break;
            case 2: script.interstitial.failToShow = true; break;
            case 3: script.interstitialNeverCloses = true; break;
            case 4: script.interstitialNeverOpens = true; break;
            default: break;
        }
        switch (pick(random_)) {
            case 0: script.rewarded.fill = HouseAdScript::Fill::NoFill; break;
            case 1: script.rewarded.failToShow = true; break;
            default: break;
        }
        earlyDismissal_ = Chance(0.3);
    }

    // A real service answers in real time, which the virtual clock outruns: against one the
    // player also waits a few real seconds.
    template <class Condition>
    bool AwaitService(Condition condition, double limit) {
        if (Await(condition, limit)) return true;
        if (!dynamic_cast<OnlineGames*>(&games::ActiveBackend())) return false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Frame();
        }
        return true;
    }

    void LookAtLeaderboard() {
        Tap("MenuLeaderboardButton");
        if (!AwaitService([&] { return Visible("LeaderboardScreen"); }, 3)) return;
        Pause(1.0);
        if (chaos_ && Chance(0.5))
            BackKey();
        else
            Tap("LeaderboardCloseButton");
        Await([&] { return !Visible("LeaderboardScreen"); }, 2);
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
            if (chaos_ && earlyDismissal_) {
                // Gone before the countdown ends: no reward.
                Pause(1.0);
                Tap("HouseAdSkipButton");
            } else {
                // The countdown runs, the reward comes, then the ad offers its close control.
                Await([&] { return Visible("HouseAdCloseButton"); }, 15.0);
                Pause(0.4);
                Tap("HouseAdCloseButton");
            }
            Await([] { return HouseAds::Use().Showing().empty(); }, 2.0);
        }
        Pause(0.5);
        if (GameManager::bPopup) {
            if (chaos_ && Chance(0.5))
                BackKey();  // the back key closes the popup just as its control does
            else
                Tap("PopupCloseButton");
        }
        Await([] { return !GameManager::bPopup; }, 2.0);
    }

    HeadlessBackend& backend_;
    Ref<SceneObject> fader_;
    AutoplayBot bot_;
    std::mt19937_64 random_;
    bool chaos_;
    bool earlyDismissal_ = false;
    InvariantChecker checker_;
    int clears_ = 0;
    int menuVisits_ = 0;
};
}  // namespace

namespace {

// Each finished game's record as a file of its own, numbered in the order the games ended.
class RecordFolder {
public:
    RecordFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
    bool Open(std::ostream& err) {
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        if (ec || !std::filesystem::is_directory(folder_)) {
            err << "match3: cannot make the records' folder \"" << folder_.string() << "\": "
                << (ec ? ec.message() : "not a folder") << "\n";
            return false;
        }
        return true;
    }
    void Write(const GameRecorder::Finished& finished) {
        char name[32];
        std::snprintf(name, sizeof name, "game-%04d.m3r", ++count_);
        const std::string bytes = replay::Encode(finished.record);
        std::ofstream file(folder_ / name, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file.flush()) failed_ = true;
    }
    bool Failed() const { return failed_; }

private:
    std::filesystem::path folder_;
    int count_ = 0;
    bool failed_ = false;
};

}  // namespace

int RunReplay(const GameOptions& options, std::ostream& out, std::ostream& err) {
    replay::GameRecord record;
    std::string error;
    if (!ReadRecordFile(*options.replay, record, error)) {
        err << "match3: " << error << "\n";
        return 1;
    }
    Log::SetMinimumLevel(options.quiet ? LogLevel::Warning : LogLevel::Info);
    const ReplayResult result = ReplayGame(record);
    if (!result.accepted) {
        err << "match3: \"" << *options.replay << "\" is refused: " << result.refusal << "\n";
        return 1;
    }
    out << ReplaySummary(record, result) << "\n";
    return 0;
}

int RunHeadlessGame(const GameOptions& options, std::ostream& out, std::ostream& err, net::Network* network) {
    if (options.replay) return RunReplay(options, out, err);
    std::optional<RecordFolder> records;
    if (options.saveRecords) {
        records.emplace(*options.saveRecords);
        if (!records->Open(err)) return 1;
    }
    GameSession session(options, network);
    if (!session.Ready()) {
        err << session.Problem() << '\n';
        return 1;
    }
    std::uint64_t seed = options.seed.value_or(1);
    if (options.chaos) err << "match3: chaos run with seed " << seed << " (replay it with --seed " << seed << ")\n";

    HeadlessBackend backend(options.fps);
    backend.engine().framesSeen = false;
    Random::Seed(seed);
    // Saved times (the quit time, heart countdowns) follow the virtual clock from the real
    // time at launch, so that a run of many games sees hearts recharge as a player would.
    std::int64_t launchMicros = WallClock::UnixMicrosNow();
    WallClock::SetSource([&backend, launchMicros] { return launchMicros + backend.Milliseconds() * 1000; });
    struct RestoreClock {
        ~RestoreClock() { WallClock::SetSource(nullptr); }
    } restoreClock;

    RegisterGameScenes(backend.engine().Scenes());
    GameRecorder recorder(backend.engine(), [&](GameRecorder::Finished&& finished) {
        KeepIfBest(finished);
        if (records) records->Write(finished);
    });
    backend.engine().Scenes().LoadNow(kMenuScene);
    Player player(backend, seed ^ 0x9e3779b97f4a7c15ULL, options.chaos);

    long long totalScore = 0;
    bool inGame = false;
    int game = 1;
    try {
        for (; game <= options.games; ++game) {
            if (!inGame && !player.StartFromMenu()) {
                err << "match3: game " << game << " could not be started from the menu (seed " << seed << ")\n";
                return 1;
            }
            Player::Result result = player.PlayOneGame();
            if (!result.ended && !result.left) {
                err << "match3: game " << game << " did not reach game over: " << result.stuck << " (seed " << seed << ")\n";
                return 1;
            }
            totalScore += result.score;
            out << "game " << game << ": score=" << result.score << " moves=" << result.moves
                << " best=" << SaveData::HighScore << " clears=" << result.clears << " maxcombo=" << result.maxCombo
                << " hearts=" << SaveData::LoadHeartInfo() << " items=" << result.items
                << " ads=" << HouseAds::Use().stats().interstitialsShown
                << " rewards=" << HouseAds::Use().stats().rewardsEarned << (result.left ? " left" : "") << "\n";
            out.flush();
            if (!out) {
                err << "match3: could not write the output after game " << game << "\n";
                return 1;
            }
            if (result.left) {
                inGame = false;
                continue;
            }
            if (game < options.games) {
                if (!player.LeaveGame(game)) {
                    err << "match3: after game " << game << " the next scene did not come (seed " << seed << ")\n";
                    return 1;
                }
                inGame = player.InGame();
            }
        }
    } catch (const BrokenInvariant& broken) {
        err << "match3: invariant broken in game " << game << " at frame " << backend.engine().FrameCount()
            << " (seed " << seed << "): " << broken.what << "\n";
        return 1;
    }
    std::ostringstream mean;
    mean.setf(std::ios::fixed);
    mean.precision(1);
    mean << static_cast<double>(totalScore) / options.games;
    out << options.games << " games: mean score " << mean.str() << ", best " << SaveData::HighScore << "\n";
    backend.Quit();
    backend.Frame();
    if (records && records->Failed()) {
        err << "match3: some records could not be written to \"" << *options.saveRecords << "\"\n";
        return 1;
    }
    out.flush();
    if (!out) {
        err << "match3: could not write the output\n";
        return 1;
    }
    return 0;
}
