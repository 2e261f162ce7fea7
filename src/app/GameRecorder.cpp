/*
 * Turns what reaches the engine from outside into a record that can be replayed. BeforeFrame
 * drives it: it compares the scene with the one last seen, closes a record whose game ended or was
 * left, opens one for a new game scene, and then appends the coming frame. Events handled between
 * frames wait in immediate_ until that append. The recorder registers with the engine and calls it
 * again when destroyed, so the engine must outlive it.
 */
#include "app/GameRecorder.h"

#include "board/BoardManager.h"
#include "engine/Random.h"
#include "hearts_items/ItemManager.h"
#include "play/GUIManager.h"
#include "scenes/SceneNames.h"
#include "shell/GameManager.h"

using replay::RecordedInput;

// A Quit keeps the default kind, so callers must leave it out, as HandledNow and BeforeFrame do.
RecordedInput RecordedInputOf(const InputEvent& event, bool immediate) {
    RecordedInput input;
    input.immediate = immediate;
    switch (event.type) {
        case InputEvent::Type::PointerDown: input.kind = RecordedInput::Kind::PointerDown; break;
        case InputEvent::Type::PointerMove: input.kind = RecordedInput::Kind::PointerMove; break;
        case InputEvent::Type::PointerUp: input.kind = RecordedInput::Kind::PointerUp; break;
        case InputEvent::Type::KeyUp: input.kind = RecordedInput::Kind::KeyUp; break;
        case InputEvent::Type::FocusLost: input.kind = RecordedInput::Kind::FocusLost; break;
        case InputEvent::Type::FocusGained: input.kind = RecordedInput::Kind::FocusGained; break;
        case InputEvent::Type::Resize: input.kind = RecordedInput::Kind::Resize; break;
        case InputEvent::Type::Quit: break;
    }
    input.x = event.position.x;
    input.y = event.position.y;
    // Stored in one byte, so a Key value above 255 would not come back the same.
    input.key = static_cast<std::uint8_t>(event.key);
    input.width = event.width;
    input.height = event.height;
    return input;
}

// The immediate flag is lost here, so a replay must read it from the input itself.
InputEvent EngineEventOf(const RecordedInput& input) {
    const Vec2 at{input.x, input.y};
    switch (input.kind) {
        case RecordedInput::Kind::PointerDown: return InputEvent::PointerDown(at);
        case RecordedInput::Kind::PointerMove: return InputEvent::PointerMove(at);
        case RecordedInput::Kind::PointerUp: return InputEvent::PointerUp(at);
        case RecordedInput::Kind::KeyUp: return InputEvent::KeyUp(static_cast<Key>(input.key));
        case RecordedInput::Kind::FocusLost: return InputEvent::Focus(false);
        case RecordedInput::Kind::FocusGained: return InputEvent::Focus(true);
        case RecordedInput::Kind::Resize: return InputEvent::Resized(input.width, input.height);
    }
    return InputEvent::Focus(true);
}

GameRecorder::GameRecorder(Engine& engine, Listener listener) : engine_(engine), listener_(std::move(listener)) {
    engine_.Watch(this);
}

// A game still being recorded is dropped without a call to the listener.
GameRecorder::~GameRecorder() { engine_.Watch(nullptr); }

replay::RecordedView GameRecorder::ViewOf(Engine& engine) {
    const ScreenInsets& insets = engine.SafeInsets();
    return {engine.ScreenWidth(), engine.ScreenHeight(), engine.pixelsPerUnit, engine.cameraCenter.x, engine.cameraCenter.y,
            insets.left, insets.right, insets.top, insets.bottom};
}

// Takes the starting state before the first frame runs; the random stream's seed and draw count
// let a replay continue from the same draw.
void GameRecorder::Begin(Engine& engine) {
    replay::GameRecord record;
    const Random::Position stream = Random::Where();
    record.seed = stream.seed;
    record.draws = stream.draws;
    // The scene, when it was made, dealt from the service's seed or from the device's stream.
    deal_ = games::CurrentDeal();
    record.serverDealt = deal_.ServerDealt();
    // The engine still reads the frame in which the scene was made.
    record.startGameTime = engine.GameTime();
    record.startMilliseconds = engine.Milliseconds();
    record.startFrame = engine.FrameCount();
    if (const BoardManager* board = engine.Scenes().FindActive<BoardManager>()) {
        record.boardWidth = board->xSize;
        record.boardHeight = board->ySize;
        record.kinds = static_cast<std::int32_t>(board->characters.size());
    }
    if (const ItemManager* items = engine.Scenes().FindActive<ItemManager>()) record.items = items->itemAmount;
    record.view = lastView_ = ViewOf(engine);
    record_ = std::move(record);
}

// Needs a record in progress. Moving from an optional leaves it engaged, so the reset is what
// makes Recording() false before the listener runs.
void GameRecorder::Finish(bool ended) {
    Finished finished;
    finished.record = std::move(*record_);
    record_.reset();
    finished.ended = ended;
    finished.deal = deal_;
    if (const GUIManager* gui = engine_.Scenes().FindActive<GUIManager>()) finished.score = gui->Score();
    if (listener_) listener_(std::move(finished));
}

void GameRecorder::HandledNow(Engine&, const InputEvent& event) {
    if (record_ && event.type != InputEvent::Type::Quit) immediate_.push_back(RecordedInputOf(event, true));
}

void GameRecorder::BeforeFrame(Engine& engine, double dt, std::int64_t milliseconds,
                               const std::vector<InputEvent>& events) {
    const bool inGame = engine.Scenes().ActiveName() == kGameScene;
    // The count of scenes made catches a restart, where one game scene follows another and the
    // active name stays the same.
    const bool newScene = engine.Scenes().ScenesMade() != sceneSeen_;
    sceneSeen_ = engine.Scenes().ScenesMade();
    if (record_ && (!inGame || newScene)) Finish(false);
    // The game has ended: its last frame ran, the score stands.
    if (record_ && GameManager::gameOver) Finish(true);
    if (!inGame) {
        immediate_.clear();
        return;
    }
    // The scene was made at the end of the frame before: the game begins with this frame.
    if (newScene && !GameManager::gameOver) Begin(engine);
    if (!record_) return;

    replay::RecordedFrame frame;
    frame.dt = dt;
    frame.milliseconds = milliseconds;
    const replay::RecordedView view = ViewOf(engine);
    // A view is stored only when it differs from the last, so a replay must carry the last one
    // forward: one resize in 600 frames gives one stored view.
    if (!(view == lastView_)) frame.view = lastView_ = view;
    // Immediate events go first because the engine handled them before this frame. The moved-from
    // vector is cleared since its contents are unspecified.
    frame.inputs = std::move(immediate_);
    immediate_.clear();
    for (const InputEvent& event : events)
        if (event.type != InputEvent::Type::Quit) frame.inputs.push_back(RecordedInputOf(event, false));
    // Stored before the frame runs, so the frame that ends the game is in the record and the next
    // call finds gameOver set.
    record_->frames.push_back(std::move(frame));
}
