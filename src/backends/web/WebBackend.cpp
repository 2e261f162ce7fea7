#include "backends/web/WebBackend.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "engine/Log.h"

namespace {
// A frame held up (a tab coming back, a slow phone) counts as this much game time at most.
constexpr double kLongestFrame = 0.25;
}  // namespace

WebBackend::WebBackend(const std::string& fontPath)
    : art_(canvas_, ArtCache::NewSizes::ScaledWhileChanging), text_(canvas_, fontPath), drawer_(art_, text_) {
    engine_.audio = &audio_;
    engine_.links = &links_;
    startMs_ = emscripten_get_now();
}

WebBackend::~WebBackend() {
    engine_.Scenes().Unload();
    engine_.audio = nullptr;
    engine_.links = nullptr;
}

void WebBackend::Resize(float cssWidth, float cssHeight, float pixelRatio) {
    css_ = {std::max(1.0f, cssWidth), std::max(1.0f, cssHeight)};
    pixelWidth_ = std::max(1, static_cast<int>(std::lround(css_.x * pixelRatio)));
    pixelHeight_ = std::max(1, static_cast<int>(std::lround(css_.y * pixelRatio)));
    WebCanvas::SetSize(pixelWidth_, pixelHeight_);
    Vec2 screen = VirtualScreenFor(pixelWidth_, pixelHeight_);
    bool first = engine_.FrameCount() == 0;
    screen_ = screen;
    if (first)
        engine_.SetScreenSize(static_cast<int>(screen.x), static_cast<int>(screen.y));
    else
        engine_.Push(InputEvent::Resized(static_cast<int>(screen.x), static_cast<int>(screen.y)));
    repaintAll_ = true;
}

void WebBackend::Pointer(int kind, float x, float y) {
    Vec2 at{x / css_.x * screen_.x, (1 - y / css_.y) * screen_.y};
    engine_.Push(kind == 0 ? InputEvent::PointerDown(at) : kind == 1 ? InputEvent::PointerMove(at) : InputEvent::PointerUp(at));
}

void WebBackend::BackKey(bool backspace) { engine_.Push(InputEvent::KeyUp(backspace ? Key::Backspace : Key::Escape)); }

void WebBackend::Focus(bool gained) { engine_.Push(InputEvent::Focus(gained)); }

void WebBackend::PageHidden() {
    engine_.HandleNow(InputEvent::Focus(false));
    engine_.NotifyQuitNow();
    repaintAll_ = true;
}

void WebBackend::PageShown() {
    engine_.HandleNow(InputEvent::Focus(true));
    // The time away is not game time.
    lastMs_ = -1;
    repaintAll_ = true;
}

void WebBackend::Frame(double nowMs) {
    double workStart = emscripten_get_now();
    if (engine_.FrameCount() == 0) camera_.Place(engine_);
    double dt = lastMs_ < 0 ? 1.0 / 60 : std::clamp((nowMs - lastMs_) / 1000.0, 0.0, kLongestFrame);
    lastMs_ = nowMs;
    engine_.RunFrame(dt, static_cast<std::int64_t>(nowMs - startMs_));
    camera_.Place(engine_);
    audio_.Update();
    Show();
    art_.EndFrame();
    text_.EndFrame();
    lastWork_ = emscripten_get_now() - workStart;
}

void WebBackend::Show() {
    const DrawList& list = drawer_.Collect(engine_, pixelWidth_, pixelHeight_);
    bool whole = repaintAll_;
    std::vector<PixelRect> rects = whole ? std::vector<PixelRect>{} : ChangedRects(shown_, list, ArtCache::BackdropBlock());
    if (!whole && rects.empty()) {
        ++presents_.unchanged;
        return;
    }
    if (rects.size() == 1 && rects[0].w == list.width && rects[0].h == list.height) whole = true;
    if (whole) {
        ++presents_.whole;
        canvas_.Paint(list);
    } else {
        ++presents_.parts;
        canvas_.Paint(list, rects);
    }
    shown_ = list;
    repaintAll_ = false;
}
