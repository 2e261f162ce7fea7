#pragma once
// The web back end: the game on one <canvas> in a phone's browser. The page (page.js) sizes
// the canvas to the viewport at the screen's pixel density and paces frames with
// requestAnimationFrame (which a hidden tab does not call). It hands us its input: touch and
// mouse as the pointer, Escape, Backspace and the browser's back as the back key, and the
// page being hidden or shown. The engine's screen and camera follow the canvas's shape
// as on the desktop (ScreenLayout.h).
#include <memory>

#include "backends/shared/ArtCache.h"
#include "backends/shared/FramePresenter.h"
#include "backends/shared/SceneDrawer.h"
#include "backends/shared/ScreenLayout.h"
#include "backends/web/WebAudio.h"
#include "backends/web/WebCanvas.h"
#include "backends/web/WebLinks.h"
#include "backends/web/WebNetwork.h"
#include "backends/web/WebText.h"
#include "engine/Engine.h"

class WebBackend {
public:
    explicit WebBackend(const std::string& fontPath);
    ~WebBackend();
    WebBackend(const WebBackend&) = delete;
    WebBackend& operator=(const WebBackend&) = delete;

    Engine& engine() { return engine_; }

    // The canvas's size on the page (CSS pixels) and the screen's pixels to one of those.
    void Resize(float cssWidth, float cssHeight, float pixelRatio);
    // The page's safe-area insets (a notch, a home indicator), in CSS pixels: the layout
    // keeps inside them.
    void SafeInsets(float left, float top, float right, float bottom);
    // One frame at the page's clock (milliseconds): input, the engine's frame, the drawing.
    void Frame(double nowMs);
    // Pointer: 0 down, 1 move, 2 up, at CSS pixels from the canvas's top left.
    void Pointer(int kind, float x, float y);
    void BackKey(bool backspace);
    // Focus: the window blurred or focused (frames go on).
    void Focus(bool gained);
    // The page hidden (or left): focus lost and the quit notification at once, since no
    // frame may come again; shown: focus regained.
    void PageHidden();
    void PageShown();
    WebAudio& Audio() { return audio_; }
    // In the idle frames of the scene `whileIn` (nothing new painted, no finger down, shown
    // for a while), the art that `artOf` showed as it began is painted ahead, a picture a
    // frame, so that the change to it paints none.
    void PaintAheadIn(std::string whileIn, std::string artOf);

    // How many frames reached the canvas, in part or whole, and how many showed nothing new.
    const PresentCounts& Presents() const { return presenter_.Counts(); }
    // Pictures of art painted so far.
    std::uint64_t ArtPainted() const { return art_.PicturesPainted(); }
    // The last frame's lines of text, their glyphs and their drawing operations.
    const TextFrameCounts& TextCounts() const { return text_.LastFrame(); }
    // The C++ work of the last frame, in milliseconds (the page's clock).
    double LastFrameWork() const { return lastWork_; }

private:
    Engine engine_;
    WebCanvas canvas_;
    ArtCache art_;
    WebText text_;
    SceneDrawer drawer_;
    CameraPlacer camera_;
    WebAudio audio_;
    WebLinks links_;
    WebPrompt prompt_;
    Vec2 css_{390, 844};
    ScreenInsets cssInsets_;
    int pixelWidth_ = 1, pixelHeight_ = 1;
    Vec2 screen_{1280, 1920};
    double lastMs_ = -1;
    double startMs_ = 0;
    FramePresenter presenter_;
    double lastWork_ = 0;
    void PaintAheadIfIdle();
    std::string aheadWhileIn_, aheadArtOf_;
    std::uint64_t scenesSeen_ = 0, shownSince_ = 0;
    bool fingerDown_ = false;
};
