#pragma once
// Records every game played through the Game scene: from the frame its scene was made to the
// frame its game ended (the clock out and the board at rest) or the scene was left. What a
// record holds is what reached the engine from outside, so replaying it through the same
// rules gives the same game. A finished record goes to the listener.
#include <functional>
#include <optional>

#include "engine/Engine.h"
#include "replay/GameRecord.h"
#include "services/GamesService.h"

class GameRecorder : public FrameWatcher {
public:
    struct Finished {
        replay::GameRecord record;
        bool ended = false;  // the game reached its end; false when the scene was left first
        int score = 0;
        games::Deal deal;  // how the game was dealt
    };
    using Listener = std::function<void(Finished&&)>;

    // Watches the engine until the recorder goes.
    GameRecorder(Engine& engine, Listener listener);
    ~GameRecorder() override;
    GameRecorder(const GameRecorder&) = delete;
    GameRecorder& operator=(const GameRecorder&) = delete;

    bool Recording() const { return record_.has_value(); }

    void BeforeFrame(Engine& engine, double dt, std::int64_t milliseconds,
                     const std::vector<InputEvent>& events) override;
    void HandledNow(Engine& engine, const InputEvent& event) override;

private:
    void Begin(Engine& engine);
    void Finish(bool ended);
    static replay::RecordedView ViewOf(Engine& engine);

    Engine& engine_;
    Listener listener_;
    std::optional<replay::GameRecord> record_;
    games::Deal deal_;
    replay::RecordedView lastView_;
    std::vector<replay::RecordedInput> immediate_;  // handled since the last frame
    std::uint64_t sceneSeen_ = 0;
};

// What the record holds of one engine event.
replay::RecordedInput RecordedInputOf(const InputEvent& event, bool immediate);
InputEvent EngineEventOf(const replay::RecordedInput& input);
