#pragma once
// Platform-neutral events that a back end pushes into the engine.
#include "engine/Math.h"

enum class Key { Escape, Backspace };

struct InputEvent {
    enum class Type { PointerDown, PointerMove, PointerUp, KeyUp, FocusLost, FocusGained, Quit, Resize };
    Type type;
    Vec2 position{};  // screen pixels, y up, for pointer events
    Key key = Key::Escape;
    int width = 0, height = 0;  // for Resize

    static InputEvent PointerDown(Vec2 p) { return {Type::PointerDown, p}; }
    static InputEvent PointerMove(Vec2 p) { return {Type::PointerMove, p}; }
    static InputEvent PointerUp(Vec2 p) { return {Type::PointerUp, p}; }
    static InputEvent KeyUp(Key k) { return {Type::KeyUp, {}, k}; }
    static InputEvent Focus(bool gained) { return {gained ? Type::FocusGained : Type::FocusLost}; }
    static InputEvent QuitRequest() { return {Type::Quit}; }
    static InputEvent Resized(int w, int h) { return {Type::Resize, {}, Key::Escape, w, h}; }
};
