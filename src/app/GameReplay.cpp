#include "app/GameReplay.h"

#include <chrono>
#include <deque>
#include <iterator>
#include <optional>

#include "app/GameRecorder.h"
#include "app/ScratchRun.h"
#include "backends/headless/HeadlessBackend.h"
#include "board/BoardManager.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/storage/WholeFile.h"
#include "hearts_items/ItemManager.h"
#include "play/GUIManager.h"
#include "scenes/SceneNames.h"
#include "shell/GameManager.h"

namespace {

using replay::GameRecord;
using replay::RecordedInput;

// What a record cannot hold if a person made it on a real device; empty when it could.
std::string Impossible(const GameRecord& record, const ReplayLimits& limits) {
    if (record.rulesVersion != replay::kRulesVersion)
        return "the record was made by rules version " + std::to_string(record.rulesVersion) + ", not " +
               std::to_string(replay::kRulesVersion);
    if (record.frames.empty()) return "the record holds no frame";
    std::deque<double> presses;  // the times of the presses in the last second
    double time = record.startGameTime;
    for (std::size_t i = 0; i < record.frames.size(); ++i) {
        const replay::RecordedFrame& frame = record.frames[i];
        if (frame.dt < limits.minStep || frame.dt > limits.maxStep)
            return "frame " + std::to_string(i) + " steps " + std::to_string(frame.dt) + " s, outside " +
                   std::to_string(limits.minStep) + "-" + std::to_string(limits.maxStep) + " s";
        time += frame.dt;
        if (time - record.startGameTime > limits.maxGameSeconds) return "the record runs past its time limit";
        for (const RecordedInput& input : frame.inputs) {
            if (input.kind != RecordedInput::Kind::PointerDown) continue;
            presses.push_back(time);
            while (!presses.empty() && presses.front() <= time - 1.0) presses.pop_front();
            if (static_cast<int>(presses.size()) > limits.maxPressesPerSecond)
                return "frame " + std::to_string(i) + " has presses faster than a hand makes them";
        }
    }
    return {};
}

void ApplyView(Engine& engine, const replay::RecordedView& view) {
    engine.SetScreenSize(view.width, view.height);
    engine.pixelsPerUnit = view.pixelsPerUnit;
    engine.cameraCenter = {view.cameraX, view.cameraY};
    engine.SetSafeInsets({view.insetLeft, view.insetRight, view.insetTop, view.insetBottom});
}

}  // namespace

std::string RefusalOfClaim(const GameRecord& record, int claimedScore, const ReplayLimits& limits) {
    const ReplayResult result = ReplayGame(record, limits);
    if (!result.accepted) return result.refusal;
    if (!result.ended) return "the record stops before its game ends";
    if (result.score != claimedScore)
        return "the record's game scores " + std::to_string(result.score) + ", not the " + std::to_string(claimedScore) +
               " claimed";
    return {};
}

RecordPlayback::RecordPlayback(Engine& engine, const GameRecord& record, const ReplayLimits& limits)
    : engine_(engine), record_(record), limits_(limits), wallStart_(std::chrono::steady_clock::now()) {
    if (std::string why = Impossible(record, limits); !why.empty()) {
        Refuse(why);
        return;
    }
    RegisterGameScenes(engine.Scenes());
    engine.StartClocksAt(record.startGameTime, record.startMilliseconds, record.startFrame);
    view_ = record.view;
    ApplyView(engine, view_);
    Random::SeekTo({record.seed, record.draws});
    engine.Scenes().LoadNow(kGameScene);

    // The items in hand when the game began, as the scene would have read them from the store.
    if (ItemManager* items = engine.Scenes().FindActive<ItemManager>()) items->itemAmount = record.items;
    const BoardManager* board = engine.Scenes().FindActive<BoardManager>();
    if (!board || board->xSize != record.boardWidth || board->ySize != record.boardHeight ||
        static_cast<std::int32_t>(board->characters.size()) != record.kinds) {
        Refuse("the record is of another board than this game's");
        return;
    }
    BoardManager::onColumnCredited = [this](const BoardManager::ColumnCredit& credit) {
        result_.clears += credit.nullCount;
    };
    // Looked up once: the HUD lives as long as its scene, and a scene made since means the game was left.
    gui_ = engine.Scenes().FindActive<GUIManager>();
    scene_ = engine.Scenes().ScenesMade();
    result_.accepted = true;
}

RecordPlayback::~RecordPlayback() { BoardManager::onColumnCredited = nullptr; }

void RecordPlayback::Refuse(std::string why) {
    result_.accepted = false;
    result_.refusal = std::move(why);
    done_ = true;
}

double RecordPlayback::NextStep() const { return done_ || next_ >= record_.frames.size() ? 0 : record_.frames[next_].dt; }

ReplayResult RecordPlayback::Result() const {
    ReplayResult result = result_;
    result.ended = result.accepted && GameManager::gameOver;
    return result;
}

bool RecordPlayback::Next() {
    // Once the game has ended, later frames belong to no game.
    if (done_ || next_ >= record_.frames.size() || GameManager::gameOver) {
        done_ = true;
        return false;
    }
    const replay::RecordedFrame& frame = record_.frames[next_++];
    // Every frame: a back end that draws the game places its own camera between frames.
    if (frame.view) view_ = *frame.view;
    ApplyView(engine_, view_);
    for (const RecordedInput& input : frame.inputs) {
        if (input.immediate)
            engine_.HandleNow(EngineEventOf(input));
        else
            engine_.Push(EngineEventOf(input));
    }
    engine_.RunFrame(frame.dt, frame.milliseconds);
    ++result_.frames;
    result_.maxCombo = std::max(result_.maxCombo, BoardManager::combo);
    if (engine_.Scenes().ScenesMade() != scene_) {  // the game was left, its HUD with it
        done_ = true;
        return false;
    }
    // Read each frame: a game left with the back key takes its HUD along.
    if (gui_) {
        result_.score = gui_->Score();
        result_.moves = gui_->MovesMade();
    }
    if ((result_.frames & 255) == 0 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count() > limits_.maxWallSeconds)
        Refuse("the replay took longer than " + std::to_string(limits_.maxWallSeconds) + " s");
    return !done_;
}

ReplayResult ReplayGame(const GameRecord& record, const ReplayLimits& limits, const ReplayFrameListener& onFrame) {
    // Nothing of the replay is kept, and nothing of the caller's run reaches it.
    ScratchRun run;

    HeadlessBackend backend(60, record.view.width, record.view.height);
    // Nobody watches a replay here: what is only there to be seen skips its work, and the
    // rules do not notice (the tests replay games recorded with everything drawn).
    backend.engine().framesSeen = false;
    RecordPlayback playback(backend.engine(), record, limits);
    while (playback.Next()) {
        if (onFrame) onFrame(playback.Result().frames, playback.Result().score);
    }
    return playback.Result();
}

bool ReadRecordFile(const std::string& path, GameRecord& record, std::string& error) {
    const std::optional<std::string> bytes = storage::ReadWhole(path);
    if (!bytes) {
        error = "cannot read the record \"" + path + "\"";
        return false;
    }
    try {
        record = replay::Decode(*bytes);
    } catch (const replay::RecordError& e) {
        error = "\"" + path + "\" is refused: " + e.what();
        return false;
    }
    return true;
}

std::string ReplaySummary(const GameRecord& record, const ReplayResult& result) {
    return "replay: score=" + std::to_string(result.score) + " moves=" + std::to_string(result.moves) +
           " clears=" + std::to_string(result.clears) + " maxcombo=" + std::to_string(result.maxCombo) +
           " frames=" + std::to_string(result.frames) + (result.ended ? "" : " unfinished") +
           " seed=" + std::to_string(record.seed) + (record.serverDealt ? " dealt=server" : " dealt=device");
}
