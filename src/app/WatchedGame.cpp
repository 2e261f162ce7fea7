#include "app/WatchedGame.h"

#include <memory>
#include <optional>

#include "app/GameReplay.h"
#include "app/ScratchRun.h"
#include "engine/ClassWide.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "replay/GameRecord.h"
#include "scenes/SceneNames.h"
#include "services/GamesService.h"

namespace {
// The final panel stays up this long before the board comes back.
constexpr double kHoldSeconds = 3;

class RecordWatch : public FrameTaker {
public:
    RecordWatch(replay::GameRecord record, std::function<void()> after)
        : record_(std::move(record)), after_(std::move(after)) {}
    ~RecordWatch() override {
        // An engine that goes mid-watch takes the scene along; the running game's state still
        // comes back.
        if (run_) End(nullptr);
    }

    void TakeFrame(Engine& engine, double dt, std::int64_t milliseconds, std::vector<InputEvent> events) override {
        if (!run_ && !done_) Begin(engine);
        for (const InputEvent& event : events) {
            if (event.type == InputEvent::Type::Resize) screen_ = {event.width, event.height};
            if (event.type == InputEvent::Type::KeyUp && event.key == Key::Escape) stop_ = true;
            if (event.type == InputEvent::Type::Quit) {
                stop_ = true;
                engine.Push(event);  // the running game hears it once the watch is over
            }
        }
        lastMilliseconds_ = milliseconds;
        framesTaken_ += 1;
        secondsTaken_ += dt;
        if (!stop_ && playback_) {
            // The recorded frames due by now, at the pace they were played.
            due_ += dt;
            while (playback_ && !framesOut_ && played_ + playback_->NextStep() <= due_ + 1e-9) {
                played_ += playback_->NextStep();
                if (!playback_->Next() || playback_->NextStep() == 0) framesOut_ = true;
            }
            if (framesOut_) {
                state_ = playback_->Result();
                held_ += dt;
                // The game's own end shows its panel; its routines go on without input.
                engine.RunFrame(dt, engine.Milliseconds() + static_cast<std::int64_t>(dt * 1000));
                if (held_ >= kHoldSeconds) stop_ = true;
            } else {
                state_ = playback_->Result();
            }
        }
        if (stop_) End(&engine);
    }
    bool Done() const override { return done_; }

    WatchState State() const { return {!done_, state_.ended, state_.score, state_.frames}; }

private:
    void Begin(Engine& engine) {
        // What the running game stands on, to be put back as it was.
        classWide_ = ClassWide::Capture();
        random_ = Random::Where();
        gameTime_ = engine.GameTime();
        frame_ = engine.FrameCount();
        screen_ = {engine.ScreenWidth(), engine.ScreenHeight()};
        insets_ = engine.SafeInsets();
        watcher_ = engine.Watcher();
        engine.Watch(nullptr);  // the watched game is not the player's to record
        engine.Scenes().Unload();
        run_ = std::make_unique<ScratchRun>();
        ReplayLimits limits;
        limits.maxWallSeconds = 1e12;  // watched, a game takes as long as it took
        playback_ = std::make_unique<RecordPlayback>(engine, record_, limits);
        if (!playback_->Result().accepted) {
            Log::Warning("Watch: the record is refused (" + playback_->Result().refusal + ")");
            stop_ = true;
        }
    }

    void End(Engine* engine) {
        done_ = true;
        if (!run_) return;
        playback_.reset();
        if (engine) engine->Scenes().Unload();  // the watched game's objects go with its run
        run_.reset();
        classWide_.Restore();
        if (!engine) return;  // the stream goes with its engine
        Random::SeekTo(random_);
        engine->StartClocksAt(gameTime_ + secondsTaken_, lastMilliseconds_, frame_ + framesTaken_);
        engine->SetScreenSize(screen_.first, screen_.second);
        engine->SetSafeInsets(insets_);
        engine->Watch(watcher_);
        engine->Scenes().LoadNow(kMenuScene);
        if (after_) after_();
    }

    replay::GameRecord record_;
    std::function<void()> after_;
    std::unique_ptr<ScratchRun> run_;
    std::unique_ptr<RecordPlayback> playback_;
    ReplayResult state_;
    bool framesOut_ = false;  // the record's frames are all played
    bool stop_ = false, done_ = false;
    double due_ = 0, played_ = 0, held_ = 0;
    // The running game's.
    ClassWide::Snapshot classWide_;
    Random::Position random_;
    double gameTime_ = 0, secondsTaken_ = 0;
    std::uint64_t frame_ = 0, framesTaken_ = 0;
    std::int64_t lastMilliseconds_ = 0;
    std::pair<int, int> screen_;
    ScreenInsets insets_;
    FrameWatcher* watcher_ = nullptr;
};
}  // namespace

bool WatchRecord(Engine& engine, const std::string& recordBytes, std::function<void()> after, std::string& problem) {
    replay::GameRecord record;
    try {
        record = replay::Decode(recordBytes);
    } catch (const replay::RecordError& e) {
        problem = std::string("The game's record could not be read (") + e.what() + ").";
        return false;
    }
    if (record.rulesVersion != replay::kRulesVersion) {
        problem = "That game was played by another version of the game.";
        return false;
    }
    engine.TakeFramesWith(std::make_unique<RecordWatch>(std::move(record), std::move(after)));
    return true;
}

WatchState CurrentWatch(const Engine& engine) {
    if (const auto* watch = dynamic_cast<const RecordWatch*>(engine.Taker())) return watch->State();
    return {};
}

void OfferWatching(Engine& engine) {
    games::InstallRecordViewer([&engine](const std::string& record, std::function<void()> after, std::string& problem) {
        return WatchRecord(engine, record, std::move(after), problem);
    });
}
