#pragma once
// Steps a picture of the game can take before it is made, as a player's hand would: a press
// on a named control, a line-making swap on the board. Each goes in as SDL mouse events at
// the window point of what it presses, and runs the frames that deliver it.
#include <cstdint>
#include <string>

#include "engine/Math.h"

class SdlBackend;

namespace screenscript {
// Puts a left-button mouse event (SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP or SDL_MOUSEMOTION
// with the button held) at a window point into SDL's queue, as the window system would.
void PushMouse(SdlBackend& backend, std::uint32_t type, Vec2 at);
// Presses and releases the named control; false when the active scene has no such object.
bool Tap(SdlBackend& backend, const std::string& name);
// Drags a tile onto a neighbour so that a line is made (the first such swap the move finder
// lists); false when the board has none or there is no board.
bool SwapALine(SdlBackend& backend);
}  // namespace screenscript
