/*
 * Joins the page to the engine. The page's calls become engine events, either queued with Push for
 * the next frame or handled at once when the page is going away or coming back. Frame runs the
 * engine, then the camera, audio and drawing, and at its end lets the picture and text caches
 * finish the frame. Resize sets the CSS, pixel and virtual sizes that the pointer and inset
 * conversions divide and multiply by, so a new shape has to pass through it first.
 */
#include "backends/web/WebBackend.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "backends/shared/FrameTime.h"

WebBackend::WebBackend(const std::string& fontPath)
    : art_(canvas_, ArtCache::NewSizes::ScaledWhileChanging), text_(canvas_, fontPath), drawer_(art_, text_) {
    engine_.audio = &audio_;
    engine_.links = &links_;
    engine_.prompt = &prompt_;
    startMs_ = emscripten_get_now();
}

// The services are members declared after engine_, so they are destroyed before it; the engine
// gives them up here, while they still exist.
WebBackend::~WebBackend() { engine_.ReleaseServices(); }

void WebBackend::Resize(float cssWidth, float cssHeight, float pixelRatio) {
    // At least 1 each way, because SafeInsets and Pointer divide by these.
    css_ = {std::max(1.0f, cssWidth), std::max(1.0f, cssHeight)};
    const int oldWidth = pixelWidth_, oldHeight = pixelHeight_;
    pixelWidth_ = std::max(1, static_cast<int>(std::lround(css_.x * pixelRatio)));
    pixelHeight_ = std::max(1, static_cast<int>(std::lround(css_.y * pixelRatio)));
    WebCanvas::SetSize(pixelWidth_, pixelHeight_);
    Vec2 screen = VirtualScreenFor(pixelWidth_, pixelHeight_);
    bool first = engine_.FrameCount() == 0;
    screen_ = screen;
    // The insets are kept in CSS pixels and converted again here, once both css_ and screen_ hold
    // the new sizes.
    SafeInsets(cssInsets_.left, cssInsets_.top, cssInsets_.right, cssInsets_.bottom);
    if (first)
        engine_.SetScreenSize(static_cast<int>(screen.x), static_cast<int>(screen.y));
    else
        engine_.Push(InputEvent::Resized(static_cast<int>(screen.x), static_cast<int>(screen.y)));
    // The sizes learned are the old screen's.
    if (!first && (pixelWidth_ != oldWidth || pixelHeight_ != oldHeight)) art_.ForgetScreens();
    presenter_.RepaintAll();
}

void WebBackend::SafeInsets(float left, float top, float right, float bottom) {
    cssInsets_ = {left, right, top, bottom};
    const float sx = screen_.x / css_.x, sy = screen_.y / css_.y;
    engine_.SetSafeInsets({left * sx, right * sx, top * sy, bottom * sy});
    presenter_.RepaintAll();
}

void WebBackend::Pointer(int kind, float x, float y) {
    // CSS y runs down and the engine's runs up. With a 390 x 844 page and a 1280 x 1920 screen,
    // (195, 211) becomes (640, 1440).
    Vec2 at{x / css_.x * screen_.x, (1 - y / css_.y) * screen_.y};
    fingerDown_ = kind != 2;
    engine_.Push(kind == 0 ? InputEvent::PointerDown(at) : kind == 1 ? InputEvent::PointerMove(at) : InputEvent::PointerUp(at));
}

void WebBackend::BackKey(bool backspace) { engine_.Push(InputEvent::KeyUp(backspace ? Key::Backspace : Key::Escape)); }

void WebBackend::Focus(bool gained) { engine_.Push(InputEvent::Focus(gained)); }

void WebBackend::PageHidden() {
    // Handled now instead of queued: a queued event would wait for a frame that may not come.
    engine_.HandleNow(InputEvent::Focus(false));
    engine_.NotifyQuitNow();
    presenter_.RepaintAll();
}

void WebBackend::PageShown() {
    engine_.HandleNow(InputEvent::Focus(true));
    // The time away is not game time.
    lastMs_ = -1;
    presenter_.RepaintAll();
}

void WebBackend::Frame(double nowMs) {
    double workStart = emscripten_get_now();
    if (engine_.FrameCount() == 0) camera_.Place(engine_);
    // A negative lastMs_ means no earlier frame to measure from, at the start or after PageShown,
    // so one sixtieth of a second stands in.
    double dt = lastMs_ < 0 ? 1.0 / 60 : GameSecondsOfFrame((nowMs - lastMs_) / 1000.0);
    lastMs_ = nowMs;
    engine_.RunFrame(dt, static_cast<std::int64_t>(nowMs - startMs_));
    camera_.Place(engine_);
    audio_.Update();
    // Compared by count and not by name, so a scene made again under the same name also restarts
    // the settling time.
    if (engine_.Scenes().ScenesMade() != scenesSeen_) {
        scenesSeen_ = engine_.Scenes().ScenesMade();
        shownSince_ = engine_.FrameCount();
        art_.Showing(engine_.Scenes().ActiveName());
    }
    presenter_.Present(drawer_.Collect(engine_, pixelWidth_, pixelHeight_), canvas_);
    // After Present, so that PaintedThisFrame already counts what this frame's drawing had to
    // paint.
    PaintAheadIfIdle();
    art_.EndFrame();
    text_.EndFrame();
    lastWork_ = emscripten_get_now() - workStart;
}

void WebBackend::PaintAheadIn(std::string whileIn, std::string artOf) {
    aheadWhileIn_ = std::move(whileIn);
    aheadArtOf_ = std::move(artOf);
}

void WebBackend::PaintAheadIfIdle() {
    // Half a second into the scene: its own fade-in and first pictures are done, and the
    // page's first frame long shown.
    constexpr std::uint64_t kSettleFrames = 30;
    // If the scene was first seen at frame count 200, painting ahead waits until the count is 230.
    if (aheadArtOf_.empty() || fingerDown_ || art_.PaintedThisFrame() > 0 || engine_.FrameCount() < shownSince_ + kSettleFrames ||
        engine_.Scenes().ActiveName() != aheadWhileIn_)
        return;
    art_.PaintAhead(aheadArtOf_);
}
