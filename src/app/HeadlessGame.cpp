#include "app/HeadlessGame.h"

#include <chrono>
#include <cmath>
#include <sstream>

#include "app/AutoplayBot.h"
#include "app/GameSession.h"
#include "backends/headless/HeadlessBackend.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "engine/time/WallClock.h"
#include "persistence/SaveData.h"
#include "play/GUIManager.h"
#include "scenes/SceneNames.h"
#include "shell/GameManager.h"

namespace {
// A game that has not ended after this much virtual time is stuck.
constexpr double kGameTimeLimit = 600;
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
    AutoplayBot bot(seed ^ 0x9e3779b97f4a7c15ULL);

    long long totalScore = 0;
    for (int game = 1; game <= options.games; ++game) {
        backend.engine().Scenes().LoadNow(kGameScene);
        bot.Reset();
        bot.moves = 0;
        bot.maxCombo = 0;
        std::uint64_t effectsBefore = backend.engine().Tweens().StartedCount();
        double started = backend.engine().GameTime();
        while (!GameManager::gameOver || GameManager::Instance()->iPlayState != GameManager::WAIT_STATE) {
            if (backend.engine().GameTime() - started > kGameTimeLimit) {
                err << "match3: game " << game << " did not reach game over within 10 minutes of virtual time (seed "
                    << seed << ")\n";
                return 1;
            }
            bot.BeforeFrame(backend);
            backend.Frame();
            bot.AfterFrame(backend);
        }
        int score = GUIManager::Instance()->Score();
        totalScore += score;
        // Every cleared tile sends one highlight to the timer bar.
        auto clears = backend.engine().Tweens().StartedCount() - effectsBefore;
        out << "game " << game << ": score=" << score << " moves=" << bot.moves << " best=" << SaveData::HighScore
            << " clears=" << clears << " maxcombo=" << bot.maxCombo << "\n";
        out.flush();
    }
    std::ostringstream mean;
    mean.setf(std::ios::fixed);
    mean.precision(1);
    mean << static_cast<double>(totalScore) / options.games;
    out << options.games << " games: mean score " << mean.str() << ", best " << SaveData::HighScore << "\n";
    return 0;
}
