#pragma once
// What SDL's events mean to the engine. The engine's screen is a virtual one of the
// reference layout's proportions at the window's shape (see SdlBackend), y up; mouse and
// finger positions are mapped onto it from the window.
#include <optional>

#include "engine/InputEvent.h"

union SDL_Event;

struct PointerMapping {
    Vec2 window;  // the window's size in its own coordinates (mouse events use these)
    Vec2 screen;  // the engine's screen size
    Vec2 FromWindow(float x, float y) const { return {x / window.x * screen.x, (1 - y / window.y) * screen.y}; }
    // Finger positions come as fractions of the window.
    Vec2 FromFraction(float x, float y) const { return {x * screen.x, (1 - y) * screen.y}; }
};

class SdlInput {
public:
    // The engine event for this SDL event, if it means one. One finger drives the pointer at
    // a time; the mouse events SDL makes up from touches are left out, so a tap counts once.
    std::optional<InputEvent> Translate(const SDL_Event& event, const PointerMapping& mapping);

private:
    struct Finger {
        long long touch, id;
    };
    bool Follows(const SDL_Event& event) const;
    static bool StillDown(const Finger& finger);

    // The finger that drives the pointer; let go with its up, with the focus, and when the
    // system has cancelled its touch.
    std::optional<Finger> finger_;
};
