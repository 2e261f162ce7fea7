#pragma once
// The real SDL back end for tests: SDL's offscreen video and silent audio, frames on the
// virtual clock, the game's own scenes, an in-memory preference store. Input goes in as SDL
// events pushed into SDL's own queue, the way the window system delivers them.
#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/desktop/ScreenScript.h"
#include "backends/sdl/SdlBackend.h"
#include "engine/Random.h"
#include "engine/RunContext.h"
#include "engine/prefs/PreferenceStore.h"
#include "scenes/SceneNames.h"

// A rectangle in window points (y down).
struct WindowRect {
    float left, top, right, bottom;
};

class SdlWorld {
public:
    explicit SdlWorld(const std::string& scene, int width = 540, int height = 960) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        SdlBackendOptions options;
        options.width = width;
        options.height = height;
        options.virtualClock = true;
        options.renderer = RendererWish::Software;
        options.openLinks = false;
        backend = std::make_unique<SdlBackend>(options);
        Random::Seed(7);
        RegisterGameScenes(backend->engine().Scenes());
        backend->engine().Scenes().LoadNow(scene);
    }
    ~SdlWorld() { backend.reset(); }
    SdlWorld(const SdlWorld&) = delete;
    SdlWorld& operator=(const SdlWorld&) = delete;

    Engine& engine() { return backend->engine(); }
    // A rectangle of the canvas (its centre and size, y up) in window points.
    WindowRect WindowRectOfCanvas(Vec2 centre, Vec2 size) const {
        const Vec2 topLeft = backend->WindowPointOfCanvas({centre.x - size.x * 0.5f, centre.y + size.y * 0.5f});
        const Vec2 bottomRight = backend->WindowPointOfCanvas({centre.x + size.x * 0.5f, centre.y - size.y * 0.5f});
        return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    }
    void Frames(int count) { backend->Frames(count); }

    // Window coordinates, as mouse events carry them.
    void MouseButton(Uint32 type, Vec2 at) { screenscript::PushMouse(*backend, type, at); }
    void MouseMove(Vec2 at) { screenscript::PushMouse(*backend, SDL_MOUSEMOTION, at); }
    // Fingers report fractions of the window.
    void Finger(Uint32 type, Vec2 at) {
        int w = 0, h = 0;
        SDL_GetWindowSize(backend->Window(), &w, &h);
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = 3;
        e.tfinger.x = at.x / static_cast<float>(w);
        e.tfinger.y = at.y / static_cast<float>(h);
        e.tfinger.pressure = 1;
        e.tfinger.windowID = SDL_GetWindowID(backend->Window());
        SDL_PushEvent(&e);
    }
    void KeyUp(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(backend->Window());
        e.key.state = SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        SDL_PushEvent(&e);
    }
    void WindowEvent(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(backend->Window());
        e.window.event = event;
        SDL_PushEvent(&e);
    }

private:
    RunContext run_;  // the engine's run, with an in-memory store: made before it, gone after

public:
    std::unique_ptr<SdlBackend> backend;
};
