#include "app/GameReplay.h"

#include <chrono>
#include <deque>
#include <optional>

#include "app/GameRecorder.h"
#include "app/ScratchRun.h"
#include "backends/headless/HeadlessBackend.h"
#include "board/BoardManager.h"
#include "engine/Log.h"
#include "engine/Random.h"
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

ReplayResult ReplayGame(const GameRecord& record, const ReplayLimits& limits, const ReplayFrameListener& onFrame) {
    ReplayResult result;
    if (std::string why = Impossible(record, limits); !why.empty()) {
        result.refusal = why;
        return result;
    }

    // Nothing of the replay is kept, and nothing of the caller's run reaches it.
    ScratchRun run;

    HeadlessBackend backend(60, record.view.width, record.view.height);
    Engine& engine = backend.engine();
    // Nobody watches a replay here: what is only there to be seen skips its work, and the
    // rules do not notice (the tests replay games recorded with everything drawn).
    engine.framesSeen = false;
    RegisterGameScenes(engine.Scenes());
    engine.StartClocksAt(record.startGameTime, record.startMilliseconds, record.startFrame);
    ApplyView(engine, record.view);
    Random::SeekTo({record.seed, record.draws});
    engine.Scenes().LoadNow(kGameScene);

    // The items in hand when the game began, as the scene would have read them from the store.
    if (ItemManager* items = engine.Scenes().FindActive<ItemManager>()) items->itemAmount = record.items;
    const BoardManager* board = engine.Scenes().FindActive<BoardManager>();
    if (!board || board->xSize != record.boardWidth || board->ySize != record.boardHeight ||
        static_cast<std::int32_t>(board->characters.size()) != record.kinds) {
        result.refusal = "the record is of another board than this game's";
        return result;
    }

    BoardManager::onColumnCredited = [&](const BoardManager::ColumnCredit& credit) { result.clears += credit.nullCount; };
    struct ForgetListener {
        ~ForgetListener() { BoardManager::onColumnCredited = nullptr; }
    } forget;

    // Looked up once: the HUD lives as long as its scene, and a scene made since means the game was left.
    const GUIManager* gui = engine.Scenes().FindActive<GUIManager>();
    const std::uint64_t scene = engine.Scenes().ScenesMade();
    const auto wallStart = std::chrono::steady_clock::now();
    for (const replay::RecordedFrame& frame : record.frames) {
        if (GameManager::gameOver) break;  // the game ended: later frames belong to no game
        if (frame.view) ApplyView(engine, *frame.view);
        for (const RecordedInput& input : frame.inputs) {
            if (input.immediate)
                engine.HandleNow(EngineEventOf(input));
            else
                engine.Push(EngineEventOf(input));
        }
        engine.RunFrame(frame.dt, frame.milliseconds);
        ++result.frames;
        result.maxCombo = std::max(result.maxCombo, BoardManager::combo);
        if (engine.Scenes().ScenesMade() != scene) break;  // the game was left, its HUD with it
        // Read each frame: a game left with the back key takes its HUD along.
        if (gui) {
            result.score = gui->Score();
            result.moves = gui->MovesMade();
        }
        if (onFrame) onFrame(result.frames, result.score);
        if ((result.frames & 255) == 0 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count() > limits.maxWallSeconds) {
            result.refusal = "the replay took longer than " + std::to_string(limits.maxWallSeconds) + " s";
            return result;
        }
    }
    result.ended = GameManager::gameOver;
    result.accepted = true;
    return result;
}
