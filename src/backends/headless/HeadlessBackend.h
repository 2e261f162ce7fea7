#pragma once
// The headless back end: frames at a fixed step on a virtual clock, events injected by the
// caller, sounds and opened links recorded. Nothing is painted; the drawing a screen would
// show is built when asked (Drawing). Tests and the headless game run on it.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "backends/headless/HeadlessDrawing.h"

#include "engine/Engine.h"
#include "engine/Services.h"

class SceneObject;

class RecordingAudio : public AudioOutput {
public:
    struct Played {
        std::uint64_t frame;
        std::string clip;
        bool loop;
    };
    void Play(const void* source, const AudioClip& clip, bool loop) override;
    void Stop(const void* source) override;
    // The clips started last (at most kKept of them), oldest first: a run of thousands of
    // games plays hundreds of clips in each, and only a test's last few matter.
    static constexpr std::size_t kKept = 1000;
    std::deque<Played> played;
    std::size_t CountOf(const std::string& clip) const;
    std::vector<const void*> looping;  // sources whose loop is playing now
};

class RecordingLinks : public LinkOpener {
public:
    void Open(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;
};

class HeadlessBackend {
public:
    explicit HeadlessBackend(double framesPerSecond = 60, int screenWidth = 1280, int screenHeight = 1920);
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;
    ~HeadlessBackend();

    Engine& engine() { return engine_; }
    const Engine& engine() const { return engine_; }
    double FrameTime() const { return 1.0 / framesPerSecond_; }

    void Frame();
    void Frames(int count);
    // Runs frames until seconds of virtual time have passed.
    void RunFor(double seconds);
    // Runs frames until the condition holds; false when maxSeconds of virtual time pass first.
    template <class Predicate>
    bool RunUntil(Predicate condition, double maxSeconds) {
        std::uint64_t limit = engine_.FrameCount() + static_cast<std::uint64_t>(maxSeconds * framesPerSecond_) + 1;
        while (!condition()) {
            if (engine_.FrameCount() >= limit) return false;
            Frame();
        }
        return true;
    }

    // Virtual milliseconds since the back end started; what the engine's clock reads.
    std::int64_t Milliseconds() const;

    // Pointer, keys and focus, delivered at the next frame.
    void PointerDown(Vec2 screen) { engine_.Push(InputEvent::PointerDown(screen)); }
    void PointerMove(Vec2 screen) { engine_.Push(InputEvent::PointerMove(screen)); }
    void PointerUp(Vec2 screen) { engine_.Push(InputEvent::PointerUp(screen)); }
    void KeyUp(Key key) { engine_.Push(InputEvent::KeyUp(key)); }
    void Focus(bool gained) { engine_.Push(InputEvent::Focus(gained)); }
    void Quit() { engine_.Push(InputEvent::QuitRequest()); }

    // Screen positions of an object: its world position through the camera, or its canvas
    // position for UI objects.
    Vec2 ScreenPointOfWorldObject(const SceneObject& object) const;
    Vec2 ScreenPointOfUiObject(const SceneObject& object) const;
    // A press and release on a UI object (a button), one frame apart, then one more frame.
    void Tap(const SceneObject& uiObject);

    // The drawing of the scene as it stands, for a screen of the engine's size; what a
    // picture in it shows by its handle (HeadlessDrawing::NameOf). Nothing is built until the
    // first ask.
    const DrawList& Drawing();
    std::string DrawnName(const void* picture) const;

    RecordingAudio audio;
    RecordingLinks links;

private:
    Engine engine_;
    double framesPerSecond_;
    std::unique_ptr<HeadlessDrawing> drawing_;
};
