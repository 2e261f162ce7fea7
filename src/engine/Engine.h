#pragma once
// The engine: one at a time (tests make one each). It owns the scenes, the routine
// scheduler, the tweens, the input state and its run state (EngineState: the object table,
// the colliders, the random stream), and runs one frame at a time for its back end. What
// outlasts an engine within one run (the store, the clock, the services) is the run's
// (RunContext), which the engine reaches as Run().
//
// The order within one frame, kept by RunFrame:
//   1. time advances; tasks queued from other threads run (service callbacks)
//   2. components that have not started yet start
//   3. events: focus, quit, keys released, pointer press/move/release, in arrival order
//   4. pointer drag, once, to the object pressed (while a press is held)
//   5. OnFrame of every active component
//   6. routines
//   7. tweens
//   8. a scene whose load was allowed to activate replaces the current one
//   9. destroyed objects are freed
// Drawing is the back end's business after RunFrame returns.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/EngineState.h"
#include "engine/InputEvent.h"
#include "engine/Routine.h"
#include "engine/RunContext.h"
#include "engine/SceneManager.h"
#include "engine/Services.h"
#include "engine/TaskQueue.h"
#include "engine/Tween.h"

// Edges of the screen, in its pixels: what the platform keeps for itself (a notch, a home
// indicator) or what lies over the game (a banner).
struct ScreenInsets {
    float left = 0, right = 0, top = 0, bottom = 0;
    friend bool operator==(const ScreenInsets&, const ScreenInsets&) = default;
};
// A rectangle of the screen by its centre and size, in screen pixels (y up).
struct ScreenArea {
    Vec2 centre;
    Vec2 size;
};

class CanvasScaler;
class Engine;

// Told of every frame before it runs, while the engine still reads the frame before it, and
// of every event handled at once outside a frame: all that reaches the game from outside,
// which is what a game's record holds.
class FrameWatcher {
public:
    virtual ~FrameWatcher() = default;
    virtual void BeforeFrame(Engine& engine, double dt, std::int64_t milliseconds,
                             const std::vector<InputEvent>& events) = 0;
    virtual void HandledNow(Engine& engine, const InputEvent& event) = 0;
};

// Takes the back end's frames for a while and runs the engine's frames itself, at a pace and
// with inputs of its own (a watched record plays its recorded frames): it is handed each
// frame's time and the events that came with it, and calls RunFrame as it chooses. Frames it
// runs are not told to the frame watcher. Once Done(), the back end's frames run as before.
class FrameTaker {
public:
    virtual ~FrameTaker() = default;
    virtual void TakeFrame(Engine& engine, double dt, std::int64_t milliseconds, std::vector<InputEvent> events) = 0;
    virtual bool Done() const = 0;
};

class Engine {
public:
    Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();

    static Engine& Current();
    static bool Exists();

    // One frame of dt seconds of game time; milliseconds is the platform's monotonic clock.
    void RunFrame(double dt, std::int64_t milliseconds);
    void Push(const InputEvent& event);
    // Thread-safe: runs fn on the main thread at the start of the next frame.
    void Post(std::function<void()> fn);
    // For posters on other threads: take it on the main thread, post through it from any
    // thread; it stays safe to use after the engine has gone.
    MainThreadHandle MainThread() const { return MainThreadHandle(tasks_); }

    EngineState& State() { return state_; }
    const EngineState& State() const { return state_; }
    // The run this engine was made in: its back-key takers, clock, store and service slots.
    RunContext& Run() { return run_; }
    Scheduler& Routines() { return scheduler_; }
    TweenSystem& Tweens() { return tweens_; }
    SceneManager& Scenes() { return scenes_; }
    const SceneManager& Scenes() const { return scenes_; }

    double GameTime() const { return gameTime_; }
    float DeltaTime() const { return deltaTime_; }
    std::int64_t Milliseconds() const { return milliseconds_; }
    std::uint64_t FrameCount() const { return frame_; }

    // Screen in pixels, and how it maps to world units (the camera) and to the UI canvas.
    int ScreenWidth() const { return screenWidth_; }
    int ScreenHeight() const { return screenHeight_; }
    void SetScreenSize(int width, int height);
    Vec2 cameraCenter{0, 0};
    float pixelsPerUnit = 1.0f;
    Vec2 ScreenToWorld(Vec2 screen) const;
    Vec2 WorldToScreen(Vec2 world) const;
    // The layout fills the screen less the platform's safe-area insets and less a band kept
    // for a banner, so that nothing of the game lies under them: the canvas is centred and
    // scaled in this area, and the world's camera centred on it.
    void SetSafeInsets(const ScreenInsets& insets) { safeInsets_ = insets; }
    const ScreenInsets& SafeInsets() const { return safeInsets_; }
    // Screen pixels kept free at the top and bottom inside the safe area (0: none).
    void SetBannerBand(float top, float bottom) { bannerTop_ = top, bannerBottom_ = bottom; }
    ScreenArea SafeArea() const;
    ScreenArea LayoutArea() const;
    // Pixels per canvas unit, from the active canvas scaler (1 when there is none).
    float CanvasScale() const;
    // The least size of a button's target, in canvas units, from the active canvas scaler.
    float MinimumHitSize() const;
    // Everything the layout areas and the canvas's scale are worked out from: while these are
    // equal, so is every one of them (cheaper to compare each frame than to work them out).
    struct LayoutInputs {
        int width = 0, height = 0;
        ScreenInsets insets;
        float bannerTop = 0, bannerBottom = 0;
        const CanvasScaler* scaler = nullptr;
        Vec2 reference;
        float match = 0;
        friend bool operator==(const LayoutInputs&, const LayoutInputs&) = default;
    };
    LayoutInputs LayoutInputsNow() const;
    Vec2 ScreenToCanvas(Vec2 screen) const;
    Vec2 CanvasToScreen(Vec2 canvas) const;

    bool KeyReleased(Key key) const { return keysReleased_.contains(key); }
    bool PointerHeld() const { return pointerHeld_; }
    // Presses since the engine was made, for what waits on a quiet pointer (a hint).
    std::uint64_t PressCount() const { return pressCount_; }
    Vec2 PointerPosition() const { return pointerPosition_; }

    // For a platform whose app may be ended without warning once it is in the background
    // (a phone's browser discarding a hidden page): handles the event at once, outside a
    // frame, since a hidden page gets no more frames.
    void HandleNow(const InputEvent& event) {
        // What a taker plays takes no input from outside.
        if (taker_ && !taking_) return;
        if (watcher_ && !taking_) watcher_->HandledNow(*this, event);
        HandleEvent(event);
    }
    // The quit notification at once, as such a platform sends it each time the app goes to
    // the background; unlike a quit it may come again, and the game goes on after it.
    void NotifyQuitNow();

    // One watcher at a time (null: none); it must outlive its watch or end it.
    void Watch(FrameWatcher* watcher) { watcher_ = watcher; }
    FrameWatcher* Watcher() const { return watcher_; }
    // One taker at a time, from the next frame on; a new one replaces the one before.
    void TakeFramesWith(std::unique_ptr<FrameTaker> taker) { taker_ = std::move(taker); }
    FrameTaker* Taker() const { return taker_.get(); }
    // A replay starts its game where the recorded one started: the clocks and the frame count
    // as they read when its scene was made.
    void StartClocksAt(double gameTime, std::int64_t milliseconds, std::uint64_t frame) {
        gameTime_ = gameTime;
        milliseconds_ = milliseconds;
        frame_ = frame;
    }

    void RequestQuit();
    bool QuitRequested() const { return quitRequested_; }
    bool HasFocus() const { return hasFocus_; }

    // The back end's; it lets go of them with ReleaseServices before they go.
    AudioOutput* audio = nullptr;
    // Whether anyone will look at this engine's frames. The headless game's are never drawn:
    // what is only there to be seen (a slide, a burst, a rising text) then skips its work.
    bool framesSeen = true;
    LinkOpener* links = nullptr;
    TextPrompt* prompt = nullptr;  // none where the platform has no way to ask for text
    // Before a back end's audio and links go: the scenes go first, while the audio still
    // lives (their audio sources stop their voices as they go); nothing is played or opened
    // after.
    void ReleaseServices();

private:
    void HandleEvent(const InputEvent& event);
    void PointerDown(Vec2 position);
    SceneObject* HitTest(Vec2 screen) const;
    void DeliverToPressed(void (Component::*handler)(const PointerEvent&));
    void NotifyQuit();

    RunContext& run_ = RunContext::Current();
    EngineState state_;  // first made, last gone: the scenes' objects release their handles into it
    Scheduler scheduler_;
    TweenSystem tweens_;
    SceneManager scenes_{*this};

    double gameTime_ = 0;
    float deltaTime_ = 0;
    std::int64_t milliseconds_ = 0;
    std::uint64_t frame_ = 0;
    std::uint64_t pressCount_ = 0;
    int screenWidth_ = 1280, screenHeight_ = 1920;
    ScreenInsets safeInsets_;
    float bannerTop_ = 0, bannerBottom_ = 0;

    std::vector<InputEvent> events_;
    std::shared_ptr<TaskQueue> tasks_ = std::make_shared<TaskQueue>();
    std::set<Key> keysReleased_;
    bool backKeyTaken_ = false;
    bool pointerHeld_ = false;
    bool pressedThisFrame_ = false;
    Vec2 pointerPosition_{};
    Ref<SceneObject> pressed_;
    // The canvas scaler last found: a scene has one, and the UI asks for it every frame.
    mutable Ref<CanvasScaler> scaler_;
    const CanvasScaler* ActiveScaler() const;
    bool quitRequested_ = false;
    bool quitNotified_ = false;
    bool hasFocus_ = true;
    FrameWatcher* watcher_ = nullptr;
    std::unique_ptr<FrameTaker> taker_;
    bool taking_ = false;  // inside the taker's frame
};

// Short forms for game code.
namespace Time {
inline double Now() { return Engine::Current().GameTime(); }
inline float Delta() { return Engine::Current().DeltaTime(); }
inline std::int64_t Milliseconds() { return Engine::Current().Milliseconds(); }
}  // namespace Time

namespace Screen {
inline int Width() { return Engine::Current().ScreenWidth(); }
inline int Height() { return Engine::Current().ScreenHeight(); }
// The part of the screen the layout fills (Engine::LayoutArea).
inline float LayoutWidth() { return Engine::Current().LayoutArea().size.x; }
inline float LayoutHeight() { return Engine::Current().LayoutArea().size.y; }
// Whether the layout is arranged for a screen wider than tall (a phone on its side).
inline bool LayoutIsWide() { return LayoutWidth() > LayoutHeight(); }
}  // namespace Screen

namespace Keys {
inline bool Released(Key key) { return Engine::Current().KeyReleased(key); }
}  // namespace Keys

namespace App {
inline void Quit() { Engine::Current().RequestQuit(); }
void OpenLink(const std::string& url);
}  // namespace App
