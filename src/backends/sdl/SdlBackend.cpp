#include "backends/sdl/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>

#include "backends/shared/ArtCache.h"
#include "backends/shared/FrameTime.h"
#include "backends/sdl/LaunchClock.h"
#include "backends/sdl/MixerAudio.h"
#include "backends/sdl/PngFile.h"
#include "backends/sdl/RendererChoice.h"
#include "backends/shared/SceneDrawer.h"
#include "backends/sdl/SdlLinks.h"
#include "backends/sdl/SdlPainter.h"
#include "backends/sdl/SdlTextures.h"
#include "backends/sdl/TextDrawer.h"
#include "engine/Log.h"
#include "engine/Scene.h"

namespace {
constexpr double kVirtualFps = 60;
// Half a second of frames with no input and nothing big changing makes the screen quiet.
constexpr int kQuietFrames = 30;
constexpr double kQuietFps = 15;
// A repaint of less than this share (1 / kSmallShare) of the screen is a small change.
constexpr long long kSmallShare = 20;

// SIGUSR1 asks the running game what it keeps (scripts/soak-desktop samples it every minute).
volatile std::sig_atomic_t keptReportAsked = 0;
void AskForKeptReport(int) { keptReportAsked = 1; }
}  // namespace

SdlBackend::SdlSession::SdlSession() {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw DesktopError(std::string("cannot start SDL's video (") + SDL_GetError() + ")");
    // With no window system to reach, SDL falls back to drawing in memory: the game would
    // run where nobody can see it. Drawing in memory is for those who ask for it (tests,
    // screenshots).
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    std::string chosen = driver ? driver : "";
    if ((chosen == "offscreen" || chosen == "dummy") && !(asked && std::string(asked).find(chosen) != std::string::npos)) {
        SDL_Quit();
        throw DesktopError("no display to open the window on (DISPLAY and WAYLAND_DISPLAY reach no window system); "
                           "start it from a desktop session, or play without a window with --headless --autoplay");
    }
}

SdlBackend::SdlSession::~SdlSession() { SDL_Quit(); }

void SdlBackend::WindowCloser::operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
void SdlBackend::RendererCloser::operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }

namespace {
// OpenGL's own name for what it draws with, where the renderer is an OpenGL one (its context
// is current once SDL has made it); empty otherwise.
std::string GlRendererName(const SDL_RendererInfo& info) {
    std::string name = info.name ? info.name : "";
    if (name.rfind("opengl", 0) != 0) return "";
    constexpr unsigned kGlRenderer = 0x1F01;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* text = getString ? getString(kGlRenderer) : nullptr;
    return text ? reinterpret_cast<const char*>(text) : "";
}
}  // namespace

void SdlBackend::OpenWindow() {
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    windowOwner_.reset(SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        std::max(1, options_.width), std::max(1, options_.height), flags));
    window_ = windowOwner_.get();
    if (!window_) throw DesktopError(std::string("cannot open a window (") + SDL_GetError() + ")");
}

std::string SdlBackend::MakeRenderer() {
    RendererPlan plan = PlanRenderer({options_.renderer, options_.renderer != RendererWish::Auto || HasGpuDevice()});
    std::string reason = plan.reason;
    if (plan.tryAccelerated) {
        rendererOwner_.reset(SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
        if (rendererOwner_) {
            SDL_RendererInfo info{};
            SDL_GetRendererInfo(rendererOwner_.get(), &info);
            RendererVerdict verdict = JudgeAccelerated(options_.renderer, info.name ? info.name : "", GlRendererName(info));
            reason = verdict.reason;
            if (!verdict.keep) {
                // The window was remade for OpenGL; the software renderer gets a plain one.
                rendererOwner_.reset();
                windowOwner_.reset();
                OpenWindow();
            }
        } else {
            reason = std::string("no accelerated renderer here (") + SDL_GetError() + ")";
        }
    }
    if (!rendererOwner_) {
        // A software picture stays in software: no OpenGL texture behind the window's pixels.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        rendererOwner_.reset(SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE));
    }
    renderer_ = rendererOwner_.get();
    if (!renderer_) throw DesktopError(std::string("cannot draw in the window (") + SDL_GetError() + ")");
    return reason;
}

SdlBackend::SdlBackend(const SdlBackendOptions& options) : options_(options) {
    OpenWindow();
    std::string why = MakeRenderer();
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    // The software renderer paints into the window's own surface, which keeps its pixels
    // between frames: a frame can then repaint and put on screen only what changed.
    partialPresent_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;

    SDL_DisplayMode mode{};
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) refreshRate_ = mode.refresh_rate;

    std::string font = options.fontPath.empty() ? TextDrawer::DefaultFontPath() : options.fontPath;
    try {
        text_ = std::make_unique<TextDrawer>(renderer_, font);
    } catch (const FontError& e) {
        throw DesktopError(e.what());
    }
    textures_ = std::make_unique<SdlTextures>(renderer_, SDL_GetWindowPixelFormat(window_), partialPresent_);
    art_ = std::make_unique<ArtCache>(*textures_);
    drawer_ = std::make_unique<SceneDrawer>(*art_, *text_);
    painter_ = std::make_unique<SdlPainter>(renderer_);
    if (options.audio) {
        audio_ = std::make_unique<MixerAudio>(MixerAudio::OpenWhen::AfterFirstFrame);
        engine_.audio = audio_.get();
    }
    if (options.openLinks) {
        links_ = std::make_unique<SdlLinks>();
        engine_.links = links_.get();
    }

    int pw = 0, ph = 0;
    SDL_GetWindowSizeInPixels(window_, &pw, &ph);
    screen_ = VirtualScreenFor(pw, ph);
    engine_.SetScreenSize(static_cast<int>(screen_.x), static_cast<int>(screen_.y));
    PlaceCamera();
    if (!options.virtualClock) std::signal(SIGUSR1, AskForKeptReport);
    startTicks_ = SDL_GetTicks64();
    lastCounter_ = SDL_GetPerformanceCounter();
    Log::Info(std::string("Desktop: renderer ") + (info.name ? info.name : "?") +
              (partialPresent_ ? ", presenting only the changed rectangles" : ", presenting whole frames when the picture changes") +
              (vsync_ ? ", with vsync, " : ", without vsync, ") + std::to_string(pw) + "x" + std::to_string(ph) +
              " pixels: " + why);
}

SdlBackend::~SdlBackend() { engine_.ReleaseServices(); }

Vec2 SdlBackend::VirtualScreenFor(int pixelWidth, int pixelHeight) { return ::VirtualScreenFor(pixelWidth, pixelHeight); }

PointerMapping SdlBackend::Mapping() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {{static_cast<float>(std::max(1, w)), static_cast<float>(std::max(1, h))}, screen_};
}

void SdlBackend::PumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        heard_ = true;
        // Shown, exposed, resized, restored: whatever the window went through, its next
        // frame is painted and put on screen whole.
        if (event.type == SDL_WINDOWEVENT) presenter_.RepaintAll();
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            int pw = 0, ph = 0;
            SDL_GetWindowSizeInPixels(window_, &pw, &ph);
            screen_ = VirtualScreenFor(pw, ph);
            engine_.Push(InputEvent::Resized(static_cast<int>(screen_.x), static_cast<int>(screen_.y)));
            continue;
        }
        if (auto translated = input_.Translate(event, Mapping())) engine_.Push(*translated);
    }
}

void SdlBackend::PlaceCamera() { camera_.Place(engine_); }

double SdlBackend::NextDelta() {
    std::uint64_t now = SDL_GetPerformanceCounter();
    double dt = static_cast<double>(now - lastCounter_) / static_cast<double>(SDL_GetPerformanceFrequency());
    lastCounter_ = now;
    return GameSecondsOfFrame(dt);
}

void SdlBackend::Frame() {
    heard_ = false;
    PumpEvents();
    // After that, the camera placed at the end of each frame is the one its successor's
    // input is read with.
    if (engine_.FrameCount() == 0) PlaceCamera();
    if (options_.virtualClock) {
        std::uint64_t next = engine_.FrameCount() + 1;
        auto ms = static_cast<std::int64_t>(std::floor(static_cast<double>(next) * 1000.0 / kVirtualFps));
        engine_.RunFrame(1.0 / kVirtualFps, ms);
    } else {
        double dt = NextDelta();
        engine_.RunFrame(dt, static_cast<std::int64_t>(SDL_GetTicks64() - startTicks_));
    }
    PlaceCamera();
    ShowFrame();
}

bool SdlBackend::SteppedFrame(const std::function<void()>& step) {
    heard_ = false;
    const bool stop = PumpEventsForStop();
    step();
    ShowFrame();
    return stop;
}

bool SdlBackend::PumpEventsForStop() {
    bool stop = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        heard_ = true;
        // Whatever the window went through, its next frame is painted whole; the engine's
        // screen stays the caller's and is drawn scaled to the window.
        if (event.type == SDL_WINDOWEVENT) {
            presenter_.RepaintAll();
            continue;
        }
        auto translated = input_.Translate(event, Mapping());
        if (translated && (translated->type == InputEvent::Type::Quit ||
                           (translated->type == InputEvent::Type::KeyUp && translated->key == Key::Escape)))
            stop = true;
    }
    return stop;
}

void SdlBackend::ShowFrame() {
    NoteScene();
    if (audio_) audio_->Update();
    Shown shown = Show();
    NoteQuiet(shown);
    // scripts/measure-desktop times the launch by these lines: the first frame put on screen,
    // and the first with nothing over the whole of it (a fader lifting), the scene all there.
    if (shown != Shown::Nothing && !presented_) {
        presented_ = true;
        LogLaunchMoment("first frame");
    }
    if (shown != Shown::Nothing && !contentShown_ && !CoveredWhole(presenter_.Shown())) {
        contentShown_ = true;
        LogLaunchMoment("first content");
    }
    art_->EndFrame();
    text_->EndFrame();
    if (keptReportAsked) {
        keptReportAsked = 0;
        ReportKept();
    }
}

void SdlBackend::LogLaunchMoment(const char* what) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", launch_clock::SecondsSinceStart());
    Log::Info(std::string("Desktop: ") + what + " on screen " + seconds + " s after launch (unix time " +
              launch_clock::UnixTimeNow() + ")");
}

void SdlBackend::ReportKept() {
    const Scene* scene = engine_.Scenes().Active();
    Log::Info("Desktop: kept: art " + std::to_string(art_->Count()) + " pictures (" + std::to_string(art_->Bytes() / 1024) +
              " KB), text " + std::to_string(text_->LineCount()) + " lines in " + std::to_string(text_->FontCount()) +
              " font sizes, " + std::to_string(presenter_.Shown().ops.size()) + " drawing operations, " +
              std::to_string(scene ? scene->Objects().size() : 0) + " scene objects");
}

void SdlBackend::NoteScene() {
    const Scene* scene = engine_.Scenes().Active();
    std::string name = scene ? engine_.Scenes().ActiveName() : "";
    if (name == shownScene_) return;
    shownScene_ = name;
    Log::Info("Desktop: showing the scene " + name);
}

void SdlBackend::Frames(int count) {
    for (int i = 0; i < count && !engine_.QuitRequested(); ++i) Frame();
}

void SdlBackend::Pace(std::uint64_t frameStartCounter) const {
    // Vsync usually holds us to the display already; this cap covers a hidden or minimised
    // window, frames that present nothing, and drivers without it. It sleeps, never spins,
    // and wakes early for input.
    double elapsed = static_cast<double>(SDL_GetPerformanceCounter() - frameStartCounter) /
                     static_cast<double>(SDL_GetPerformanceFrequency());
    double period = FramePeriod();
    if (elapsed < period) SDL_WaitEventTimeout(nullptr, static_cast<int>((period - elapsed) * 1000.0));
}

double SdlBackend::FramePeriod() const {
    // A quiet screen (the pulsing play button, a timer bar running down) is drawn at no more
    // than 15 frames a second, each a sleep and a round trip to the display. Routines that
    // step on a cadence (the pulse) take the steps due in each frame and keep their pace, and
    // the game clock counts the same time. The first input brings back the display's full
    // rate.
    if (quietFrames_ >= kQuietFrames) return std::max(2.0 / refreshRate_, 1.0 / kQuietFps);
    return 1.0 / refreshRate_;
}

void SdlBackend::Run() {
    while (!engine_.QuitRequested()) {
        std::uint64_t start = SDL_GetPerformanceCounter();
        Frame();
        if (!options_.virtualClock) Pace(start);
    }
}

SdlBackend::Shown SdlBackend::Show() {
    if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) {
        // Nobody sees it: nothing is painted, and all of it once it is back.
        presenter_.RepaintAll();
        return Shown::Nothing;
    }
    const DrawList& list = Collect();
    FramePresenter::Presented presented = presenter_.Present(list, output_, partialPresent_);
    if (!presented.changed) return Shown::Nothing;
    // A whole frame presented for a small change (the accelerated renderer's only way) is
    // still a small change: the quiet rate holds.
    if (presented.whole) return Shown::Whole;
    return presented.pixels * kSmallShare < static_cast<long long>(list.width) * list.height ? Shown::Small : Shown::Large;
}

void SdlBackend::WindowOutput::Paint(const DrawList& list, const std::vector<PixelRect>& only) {
    backend.painter_->Paint(list, only);
    if (only.empty()) {
        backend.PresentAll();
        return;
    }
    SDL_RenderFlush(backend.renderer_);
    std::vector<SDL_Rect> shownRects;
    for (const PixelRect& r : only) shownRects.push_back(ToSdl(r));
    if (SDL_UpdateWindowSurfaceRects(backend.window_, shownRects.data(), static_cast<int>(shownRects.size())) != 0)
        backend.PresentAll();
}

void SdlBackend::NoteQuiet(Shown shown) {
    // Input, or anything big moving (a fade, a falling cascade), wants every frame the
    // display can show; a small change or none, for a while, does not.
    if (heard_ || shown == Shown::Whole || shown == Shown::Large) {
        quietFrames_ = 0;
        return;
    }
    if (quietFrames_ < kQuietFrames) ++quietFrames_;
}

void SdlBackend::PresentAll() {
    // Through the window's surface the software renderer's present would also wait for a
    // pretend vertical blank, which Pace already keeps to.
    if (partialPresent_) {
        SDL_RenderFlush(renderer_);
        if (SDL_UpdateWindowSurface(window_) == 0) return;
    }
    SDL_RenderPresent(renderer_);
}

SDL_Surface* SdlBackend::ReadScreen() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return nullptr;
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, surface->pixels, surface->pitch) != 0) {
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return surface;
}

const DrawList& SdlBackend::Collect() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return drawer_->Collect(engine_, w, h);
}

SDL_Surface* SdlBackend::Capture() {
    const DrawList& list = Collect();
    painter_->Paint(list);
    SDL_Surface* surface = ReadScreen();
    PresentAll();
    presenter_.Showing(list);
    return surface;
}

bool SdlBackend::SavePng(const std::string& path, std::string& error) {
    SDL_Surface* surface = Capture();
    if (!surface) {
        error = std::string("cannot read the frame back (") + SDL_GetError() + ")";
        return false;
    }
    bool saved = SavePngFile(surface, path, error);
    SDL_FreeSurface(surface);
    return saved;
}

Vec2 SdlBackend::WindowPointOfScreen(Vec2 screen) const {
    PointerMapping m = Mapping();
    return {screen.x / m.screen.x * m.window.x, (1 - screen.y / m.screen.y) * m.window.y};
}

Vec2 SdlBackend::WindowPointOfWorld(Vec2 world) const { return WindowPointOfScreen(engine_.WorldToScreen(world)); }

Vec2 SdlBackend::WindowPointOfCanvas(Vec2 canvas) const { return WindowPointOfScreen(engine_.CanvasToScreen(canvas)); }
