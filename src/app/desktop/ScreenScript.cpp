/*
 * Plays the hand of a player by putting left-button events into SDL's queue, so that they arrive
 * as real mouse input does. Tap and SwapALine find their target in the active scene, turn its
 * position into window coordinates and send the events one at a time through Mouse. Both return
 * false, with nothing sent, when there is no target.
 */
#include "app/desktop/ScreenScript.h"

#include <SDL.h>

#include "backends/sdl/SdlBackend.h"
#include "board/BoardManager.h"
#include "board/MoveFinder.h"
#include "board/Tile.h"
#include "engine/Scene.h"

namespace screenscript {

void PushMouse(SdlBackend& backend, std::uint32_t type, Vec2 at) {
    SDL_Event e{};
    e.type = type;
    // Motion and button events use different members of the SDL_Event union, so the type decides
    // which one is filled.
    if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = SDL_GetWindowID(backend.Window());
        e.motion.state = SDL_BUTTON_LMASK;
        e.motion.x = static_cast<Sint32>(at.x);
        e.motion.y = static_cast<Sint32>(at.y);
    } else {
        e.button.windowID = SDL_GetWindowID(backend.Window());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = static_cast<Sint32>(at.x);
        e.button.y = static_cast<Sint32>(at.y);
    }
    SDL_PushEvent(&e);
}

namespace {
void Mouse(SdlBackend& backend, Uint32 type, Vec2 at) {
    PushMouse(backend, type, at);
    // A frame after each event keeps press, move and release in separate frames.
    backend.Frame();
}
}  // namespace

bool Tap(SdlBackend& backend, const std::string& name) {
    const Scene* scene = backend.engine().Scenes().Active();
    SceneObject* control = scene ? scene->FindObject(name) : nullptr;
    if (!control) return false;
    Vec2 at = backend.WindowPointOfCanvas(control->WorldPosition().XY());
    Mouse(backend, SDL_MOUSEBUTTONDOWN, at);
    Mouse(backend, SDL_MOUSEBUTTONUP, at);
    return true;
}

bool SwapALine(SdlBackend& backend) {
    const Scene* scene = backend.engine().Scenes().Active();
    BoardManager* board = scene ? scene->FindActive<BoardManager>() : nullptr;
    if (!board) return false;
    const Grid<const Sprite*>& kinds = board->Kinds();
    std::vector<Swap> swaps = LineMakingSwaps(kinds);
    if (swaps.empty()) return false;
    const Swap& s = swaps.front();
    Tile* from = board->TileAt(s.x, s.y);
    Tile* to = board->TileAt(s.x + s.dx, s.y + s.dy);
    if (!from || !to) return false;
    Vec2 a = backend.WindowPointOfWorld(from->Object().WorldPosition().XY());
    Vec2 b = backend.WindowPointOfWorld(to->Object().WorldPosition().XY());
    Mouse(backend, SDL_MOUSEBUTTONDOWN, a);
    // The drag stops at 70 percent of the way: from x 100 to x 200 it ends at 170, where the
    // button is also released.
    Mouse(backend, SDL_MOUSEMOTION, a + (b - a) * 0.7f);
    Mouse(backend, SDL_MOUSEBUTTONUP, a + (b - a) * 0.7f);
    return true;
}

}  // namespace screenscript
