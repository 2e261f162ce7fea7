#include "engine/Engine.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/UiImage.h"

namespace {
Engine* g_current = nullptr;
}

Engine::Engine() {
    if (g_current) throw std::logic_error("only one engine may exist at a time");
    g_current = this;
    ObjectTable::SetCurrent(&state_.objects);
}

Engine::~Engine() {
    // Posters on other threads hold the queue only while they post: from here on they post
    // into a closed queue, and once the last of them lets go it is freed.
    tasks_->Close();
    // Scenes first: their objects stop their routines and tweens while the engine still exists.
    scenes_.Unload();
    scheduler_.StopEverything();
    tweens_.Clear();
    ObjectTable::SetCurrent(nullptr);
    g_current = nullptr;
}

void Engine::ReleaseServices() {
    scenes_.Unload();
    audio = nullptr;
    links = nullptr;
    prompt = nullptr;
}

Engine& Engine::Current() {
    if (!g_current) throw std::logic_error("no engine is running");
    return *g_current;
}

bool Engine::Exists() { return g_current != nullptr; }

void Engine::Push(const InputEvent& event) { events_.push_back(event); }

void Engine::Post(std::function<void()> fn) { tasks_->Post(std::move(fn)); }

void Engine::SetScreenSize(int width, int height) {
    screenWidth_ = std::max(1, width);
    screenHeight_ = std::max(1, height);
}

ScreenArea Engine::SafeArea() const {
    const float w = static_cast<float>(screenWidth_), h = static_cast<float>(screenHeight_);
    // Insets that leave less than a pixel are not the platform's to take.
    const float left = std::clamp(safeInsets_.left, 0.0f, w * 0.5f), right = std::clamp(safeInsets_.right, 0.0f, w * 0.5f);
    const float top = std::clamp(safeInsets_.top, 0.0f, h * 0.5f), bottom = std::clamp(safeInsets_.bottom, 0.0f, h * 0.5f);
    const Vec2 size{std::max(1.0f, w - left - right), std::max(1.0f, h - top - bottom)};
    return {{left + size.x * 0.5f, bottom + size.y * 0.5f}, size};
}

ScreenArea Engine::LayoutArea() const {
    ScreenArea safe = SafeArea();
    // A banner keeps at most a third of the height.
    const float top = std::clamp(bannerTop_, 0.0f, safe.size.y / 3), bottom = std::clamp(bannerBottom_, 0.0f, safe.size.y / 3);
    const float height = std::max(1.0f, safe.size.y - top - bottom);
    return {{safe.centre.x, safe.centre.y - safe.size.y * 0.5f + bottom + height * 0.5f}, {safe.size.x, height}};
}

Vec2 Engine::ScreenToWorld(Vec2 screen) const { return (screen - LayoutArea().centre) / pixelsPerUnit + cameraCenter; }

Vec2 Engine::WorldToScreen(Vec2 world) const { return (world - cameraCenter) * pixelsPerUnit + LayoutArea().centre; }

const CanvasScaler* Engine::ActiveScaler() const {
    const CanvasScaler* scaler = scaler_.Get();
    if (!scaler || !scaler->IsActive() || &scaler->Object().GetScene() != scenes_.Active()) {
        scaler_ = scenes_.FindActive<CanvasScaler>();
        scaler = scaler_.Get();
    }
    return scaler;
}

Engine::LayoutInputs Engine::LayoutInputsNow() const {
    const CanvasScaler* scaler = ActiveScaler();
    return {screenWidth_, screenHeight_, safeInsets_, bannerTop_, bannerBottom_, scaler,
            scaler ? scaler->referenceResolution : Vec2{}, scaler ? scaler->matchFactor : 0.0f};
}

float Engine::CanvasScale() const {
    const CanvasScaler* scaler = ActiveScaler();
    if (!scaler) return 1.0f;
    const ScreenArea area = LayoutArea();
    return scaler->ScaleFor(area.size.x, area.size.y);
}

float Engine::MinimumHitSize() const {
    const CanvasScaler* scaler = ActiveScaler();
    return scaler ? scaler->minimumHitSize : 0.0f;
}

Vec2 Engine::ScreenToCanvas(Vec2 screen) const { return (screen - LayoutArea().centre) / CanvasScale(); }

Vec2 Engine::CanvasToScreen(Vec2 canvas) const { return canvas * CanvasScale() + LayoutArea().centre; }

void Engine::RequestQuit() { quitRequested_ = true; }

void Engine::RunFrame(double dt, std::int64_t milliseconds) {
    if (taker_ && !taking_) {
        std::vector<InputEvent> events;
        events.swap(events_);
        taking_ = true;
        taker_->TakeFrame(*this, dt, milliseconds, std::move(events));
        taking_ = false;
        if (taker_ && taker_->Done()) taker_.reset();
        return;
    }
    if (watcher_ && !taking_) watcher_->BeforeFrame(*this, dt, milliseconds, events_);
    ++frame_;
    deltaTime_ = static_cast<float>(dt);
    gameTime_ += dt;
    milliseconds_ = milliseconds;
    // Every routine started in this frame, by input or by OnFrame, counts its waits from now.
    scheduler_.BeginFrame(gameTime_, frame_);
    keysReleased_.clear();
    backKeyTaken_ = false;
    pressedThisFrame_ = false;
    // Handlers and routines walk the scene all frame: a scene asked for meanwhile replaces it
    // at the fixed point below.
    struct SceneLock {
        SceneManager& scenes;
        explicit SceneLock(SceneManager& s) : scenes(s) { scenes.LockForFrame(true); }
        ~SceneLock() { scenes.LockForFrame(false); }
    } lock(scenes_);

    // A task may post more; those wait for the next frame.
    tasks_->RunPosted();

    scenes_.StartPending();

    std::vector<InputEvent> events;
    events.swap(events_);
    for (const InputEvent& event : events) HandleEvent(event);

    if (pointerHeld_ && !pressedThisFrame_) DeliverToPressed(&Component::OnPointerDrag);

    if (Scene* scene = scenes_.Active()) scene->RunFrameHandlers();
    scheduler_.Step(gameTime_, frame_);
    tweens_.Step(deltaTime_);
    scenes_.ActivatePendingIfAllowed();
    scenes_.CollectDestroyed();

    if (quitRequested_) NotifyQuit();
}

void Engine::NotifyQuit() {
    if (quitNotified_) return;
    quitNotified_ = true;
    NotifyQuitNow();
}

void Engine::NotifyQuitNow() {
    if (Scene* scene = scenes_.Active()) scene->ForEachActiveComponent([](Component& c) { c.OnAppQuit(); });
}

void Engine::HandleEvent(const InputEvent& event) {
    Scene* scene = scenes_.Active();
    switch (event.type) {
        case InputEvent::Type::FocusLost:
        case InputEvent::Type::FocusGained: {
            bool gained = event.type == InputEvent::Type::FocusGained;
            if (gained == hasFocus_) break;
            hasFocus_ = gained;
            // A press cannot outlive the focus: the release may never reach a window in the
            // background, and a press held for ever would take every later one.
            if (!gained && pointerHeld_) {
                pointerHeld_ = false;
                DeliverToPressed(&Component::OnPointerRelease);
                pressed_ = nullptr;
            }
            if (scene) scene->ForEachActiveComponent([&](Component& c) { c.OnFocusChanged(gained); });
            break;
        }
        case InputEvent::Type::Quit: RequestQuit(); break;
        case InputEvent::Type::KeyUp:
            // Escape and Backspace are both the back key: one press per frame reaches a screen
            // standing over the game; otherwise the scene sees the key released.
            if (backKeyTaken_) break;
            if (run_.backKeys->Offer()) {
                backKeyTaken_ = true;
                break;
            }
            keysReleased_.insert(event.key);
            break;
        case InputEvent::Type::Resize: SetScreenSize(event.width, event.height); break;
        case InputEvent::Type::PointerDown: PointerDown(event.position); break;
        case InputEvent::Type::PointerMove: pointerPosition_ = event.position; break;
        case InputEvent::Type::PointerUp:
            pointerPosition_ = event.position;
            if (pointerHeld_) {
                pointerHeld_ = false;
                DeliverToPressed(&Component::OnPointerRelease);
                pressed_ = nullptr;
            }
            break;
    }
}

void Engine::PointerDown(Vec2 position) {
    if (pointerHeld_) return;  // one press at a time
    pointerPosition_ = position;
    pointerHeld_ = true;
    pressedThisFrame_ = true;
    ++pressCount_;
    pressed_ = HitTest(position);
    DeliverToPressed(&Component::OnPointerPress);
}

void Engine::DeliverToPressed(void (Component::*handler)(const PointerEvent&)) {
    SceneObject* target = pressed_.Get();
    if (!target || !target->IsActive()) return;
    PointerEvent event{pointerPosition_};
    std::vector<Component*> components;
    for (auto& c : target->Components()) components.push_back(c.get());
    for (Component* c : components)
        if (pressed_.Get() && c->IsActive()) (c->*handler)(event);
}

SceneObject* Engine::HitTest(Vec2 screen) const {
    Scene* scene = scenes_.Active();
    if (!scene) return nullptr;
    // The UI lies over the world: the topmost button or blocking picture under the pointer
    // takes the press. Later in the tree draws later, so walk it and keep the last hit. Where
    // the grown targets of buttons in one layer overlap (rows of small buttons closer than a
    // thumb), the press goes to the button whose picture it is on, else to the nearest: a
    // press on a picture never reaches a neighbour's.
    Vec2 canvasPoint = ScreenToCanvas(screen);
    SceneObject* hit = nullptr;
    float hitDistance = 0;  // of the press from the hit button's picture (0: on it)
    std::function<void(SceneObject*)> walk = [&](SceneObject* object) {
        if (!object->IsActiveSelf()) return;
        if (auto* rect = object->Find<LayoutRect>()) {
            auto* image = object->Find<UiImage>();
            if (auto* button = object->Find<Button>()) {
                if (button->HitAreaOf(*rect).Contains(canvasPoint)) {
                    const float distance = rect->ContainsWorldPoint(canvasPoint) ? 0.0f : (canvasPoint - object->WorldPosition().XY()).Length();
                    if (!hit || !hit->Find<Button>() || distance <= hitDistance) hit = object, hitDistance = distance;
                }
            } else if (image && image->blocksPointer && rect->ContainsWorldPoint(canvasPoint)) {
                hit = object;
            }
        }
        for (SceneObject* child : object->Children()) walk(child);
    };
    for (SceneObject* root : scene->Roots())
        if (root->Find<Canvas>()) walk(root);
    if (hit) return hit->Find<Button>() ? hit : nullptr;

    BoxCollider* collider = Physics::ColliderAt(*this, ScreenToWorld(screen));
    return collider ? &collider->Object() : nullptr;
}

void App::OpenLink(const std::string& url) {
    Engine& engine = Engine::Current();
    if (engine.links)
        engine.links->Open(url);
    else
        Log::Warning("No way to open links here: " + url);
}
