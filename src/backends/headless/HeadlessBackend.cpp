/*
 * Runs the engine on a clock worked out from its frame count, with no waiting. Frames, RunFor and
 * Tap all advance through Frame. The engine is lent this object's audio and links, which note what
 * it asks of them.
 */
#include "backends/headless/HeadlessBackend.h"

#include <algorithm>
#include <cmath>

#include "engine/Audio.h"
#include "engine/SceneObject.h"

void RecordingAudio::Play(const void* source, const AudioClip& clip, bool loop) {
    played.push_back({Engine::Exists() ? Engine::Current().FrameCount() : 0, clip.Name(), loop});
    // The oldest entry goes first, so CountOf sees only the last kKept plays.
    if (played.size() > kKept) played.pop_front();
    // A source is listed once however often its loop is started.
    if (loop && std::find(looping.begin(), looping.end(), source) == looping.end()) looping.push_back(source);
}

void RecordingAudio::Stop(const void* source) { std::erase(looping, source); }

std::size_t RecordingAudio::CountOf(const std::string& clip) const {
    return static_cast<std::size_t>(
        std::count_if(played.begin(), played.end(), [&](const Played& p) { return p.clip == clip; }));
}

HeadlessBackend::HeadlessBackend(double framesPerSecond, int screenWidth, int screenHeight)
    : framesPerSecond_(framesPerSecond) {
    engine_.SetScreenSize(screenWidth, screenHeight);
    engine_.audio = &audio;
    engine_.links = &links;
}

// The body runs before any member is destroyed, so audio and links still exist during this call.
HeadlessBackend::~HeadlessBackend() { engine_.ReleaseServices(); }

// Rounded down: at 60 frames a second, frames 1, 2 and 3 read 16, 33 and 50.
std::int64_t HeadlessBackend::Milliseconds() const {
    // From the frame count, so that the clock never drifts from the frames.
    return static_cast<std::int64_t>(std::floor(static_cast<double>(engine_.FrameCount()) * 1000.0 / framesPerSecond_));
}

void HeadlessBackend::Frame() {
    std::uint64_t next = engine_.FrameCount() + 1;
    auto ms = static_cast<std::int64_t>(std::floor(static_cast<double>(next) * 1000.0 / framesPerSecond_));
    engine_.RunFrame(1.0 / framesPerSecond_, ms);
}

void HeadlessBackend::Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
}

void HeadlessBackend::RunFor(double seconds) {
    // Part of a frame counts as a whole one: 0.51 seconds at 60 is 30.6, so 31 frames. The small
    // subtraction keeps a rounding error from adding another.
    auto frames = static_cast<int>(std::ceil(seconds * framesPerSecond_ - 1e-9));
    Frames(frames);
}

Vec2 HeadlessBackend::ScreenPointOfWorldObject(const SceneObject& object) const {
    return engine_.WorldToScreen(object.WorldPosition().XY());
}

Vec2 HeadlessBackend::ScreenPointOfUiObject(const SceneObject& object) const {
    return engine_.CanvasToScreen(object.WorldPosition().XY());
}

const DrawList& HeadlessBackend::Drawing() {
    if (!drawing_) drawing_ = std::make_unique<HeadlessDrawing>();
    return drawing_->Collect(engine_);
}

std::string HeadlessBackend::DrawnName(const void* picture) const { return drawing_ ? drawing_->NameOf(picture) : ""; }

void HeadlessBackend::Tap(const SceneObject& uiObject) {
    // Taken once, so the release lands where the press did even if the object moves in between.
    Vec2 p = ScreenPointOfUiObject(uiObject);
    PointerDown(p);
    Frame();
    PointerUp(p);
    Frame();
}
