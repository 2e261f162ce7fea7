#pragma once
// The desktop back end: an SDL2 window that a person plays with mouse or touch. The engine's
// screen and camera follow the window's shape as ScreenLayout.h describes.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "backends/sdl/RendererChoice.h"
#include "backends/shared/FramePresenter.h"
#include "backends/shared/ScreenLayout.h"
#include "backends/sdl/SdlInput.h"
#include "engine/Engine.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
class ArtCache;
class SdlTextures;
class TextDrawer;
class SceneDrawer;
class SdlPainter;
class MixerAudio;
class SdlLinks;

// Something the desktop cannot run without (video, a window, the font); what() says which.
class DesktopError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SdlBackendOptions {
    int width = 540, height = 960;  // window size in the desktop's units (points)
    bool fullscreen = false;
    // Screenshots and tests: frames of exactly 1/60 s on a virtual clock and no sleeping.
    bool virtualClock = false;
    // By default the renderer that costs least on this machine (see RendererChoice.h).
    RendererWish renderer = RendererWish::Auto;
    bool audio = true;
    bool openLinks = true;
    std::string fontPath;  // empty: the font that scripts/bootstrap installs
    std::string title = "Match Three";
};

class SdlBackend {
public:
    // Throws DesktopError when SDL, the window, the renderer or the font cannot be had.
    explicit SdlBackend(const SdlBackendOptions& options);
    ~SdlBackend();
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    Engine& engine() { return engine_; }

    // One frame: SDL's events into the engine, the engine's frame, the scene drawn.
    void Frame();
    void Frames(int count);
    // One frame that the caller steps (a recorded game played back). The window's own events
    // only tell whether the viewer asks to stop (closing the window, the back key). The
    // engine's screen and camera stay as the caller laid them (drawn scaled to the window),
    // and the scene is drawn as in any frame. True when the viewer asked to stop.
    bool SteppedFrame(const std::function<void()>& step);
    // Frames at the display's pace until the game has quit.
    void Run();

    // The frame as it stands, painted whole again and read back as an RGBA surface (caller
    // frees).
    SDL_Surface* Capture();
    // The pixels on screen as the last frames left them, not painted again (caller frees).
    SDL_Surface* ReadScreen() const;
    // Writes Capture() as a PNG; false with a message in error.
    bool SavePng(const std::string& path, std::string& error);

    // How the frames so far reached the screen.
    const PresentCounts& Presents() const { return presenter_.Counts(); }

    SDL_Window* Window() const { return window_; }
    MixerAudio* Audio() const { return audio_.get(); }
    // Where a world or a canvas point lies in the window's coordinates (as mouse events give).
    Vec2 WindowPointOfWorld(Vec2 world) const;
    Vec2 WindowPointOfCanvas(Vec2 canvas) const;

    // The virtual screen for a window of this many pixels.
    static Vec2 VirtualScreenFor(int pixelWidth, int pixelHeight);

private:
    void OpenWindow();
    // Makes renderer_ as RendererChoice decides, and says why it is the one.
    std::string MakeRenderer();
    void PumpEvents();
    bool PumpEventsForStop();
    // After the engine's frame: the scene noted, the sound fed, the frame drawn and shown.
    void ShowFrame();
    double NextDelta();
    void Pace(std::uint64_t frameStartCounter) const;
    void PlaceCamera();
    const DrawList& Collect();
    // Paints and presents what changed since the last frame shown, and says how much that
    // was: nothing (nothing changed, or nobody can see the window), a small part, a large
    // part or the whole screen.
    enum class Shown { Nothing, Small, Large, Whole };
    Shown Show();
    // The window as the presenter's output: painted by painter_, put on screen whole or, on
    // the software renderer, only inside the painted rectangles.
    struct WindowOutput : FrameOutput {
        explicit WindowOutput(SdlBackend& backend) : backend(backend) {}
        void Paint(const DrawList& list, const std::vector<PixelRect>& only) override;
        SdlBackend& backend;
    };
    void NoteQuiet(Shown shown);
    double FramePeriod() const;
    void PresentAll();
    void NoteScene();
    // "Desktop: <what> on screen <s> s after launch (unix time <t>)".
    void LogLaunchMoment(const char* what);
    // One log line of what the game keeps: art, text, the drawing, the scene.
    void ReportKept();
    PointerMapping Mapping() const;
    Vec2 WindowPointOfScreen(Vec2 screen) const;

    struct SdlSession {
        SdlSession();
        ~SdlSession();
    } session_;
    SdlBackendOptions options_;
    struct WindowCloser {
        void operator()(SDL_Window* window) const;
    };
    struct RendererCloser {
        void operator()(SDL_Renderer* renderer) const;
    };
    std::unique_ptr<SDL_Window, WindowCloser> windowOwner_;
    std::unique_ptr<SDL_Renderer, RendererCloser> rendererOwner_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool vsync_ = false;
    Engine engine_;
    std::unique_ptr<TextDrawer> text_;
    std::unique_ptr<SdlTextures> textures_;
    std::unique_ptr<ArtCache> art_;
    std::unique_ptr<SceneDrawer> drawer_;
    std::unique_ptr<SdlPainter> painter_;
    std::unique_ptr<MixerAudio> audio_;
    std::unique_ptr<SdlLinks> links_;
    SdlInput input_;
    Vec2 screen_{1280, 1920};  // the engine's screen as the events of this frame see it
    std::uint64_t startTicks_ = 0;
    std::uint64_t lastCounter_ = 0;
    double refreshRate_ = 60;
    bool presented_ = false;
    bool contentShown_ = false;
    bool partialPresent_ = false;
    FramePresenter presenter_;
    WindowOutput output_{*this};
    bool heard_ = false;   // events came in this frame
    int quietFrames_ = 0;  // frames in a row with no input and nothing big changing
    CameraPlacer camera_;
    std::string shownScene_;
};
