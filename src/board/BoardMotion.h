#pragma once
// What the eye sees of the board's moves. The rules copy kinds from tile to tile in a single
// frame; this draws each kind sliding from the cell it left to the cell it reached, within
// the rules' own pause after the copy, so the picture has caught up before the rules take
// their next step. It only ever changes how tiles are drawn: input, ray casts and the rules
// read the cells as they are.
//   a swap that makes a line     slides the two kinds past each other before the clear
//   a swap that makes no line    slides out, shakes, and slides home just as it is undone
//   a drop                       slides every kind above the gap down one cell
//   a refill                     slides in from above the board, fading in
//   a clear                      bursts the tile in its own kind
//   a re-deal (the reshuffle)    drops every new kind in from above its cell, fading in
#include "board/Grid.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/SceneObject.h"

class BoardManager;
class Sprite;
class SpriteRenderer;
class Tile;

class BoardMotion : public Clonable<BoardMotion> {
public:
    // The rules' calls, right after each copy of kinds.
    void Swapped(const Tile& pressed, const Tile& other, bool madeLine);
    void SwappedBack(const Tile& pressed, const Tile& other);
    // Column x from row y dropped one cell and a new kind entered at the top.
    void Dropped(int x, int y);
    void Cleared(int x, int y, const Sprite* kind);
    // A new deal: every tile stands on its cell.
    void Settle();
    // The board dealt again in play: the new kinds arrive, the higher rows from higher up,
    // all on their cells within REDEAL_SECONDS.
    void Redealt();

    // The pulse of a hinted tile (1 = as drawn without it), kept apart from the slides.
    void SetPulse(int x, int y, float scale);

    void OnFrame() override;

    // Slides move at one cell per rules' pause; a slide already under way is caught up so that
    // it, too, ends within the pause.
    static constexpr float NO_LINE_SHAKE = 0.08f;  // of a cell, either way
    static constexpr double REDEAL_SECONDS = 0.35;

private:
    struct Slide {
        Vec2 offset{};       // world units from the cell
        float speed = 0;     // world units a second towards the cell
        float fadeFrom = 0;  // a refill fades in over this distance; 0: never faded
        // A swap that makes no line: the kind's way back, and when the swap was made.
        Vec2 home{};
        double undoneFrom = -1;
        float pulse = 1;
    };
    Slide* At(int x, int y);
    Slide* At(const Tile& tile);
    SpriteRenderer* RendererAt(int x, int y) const;
    Vec2 CellStep(int x, int y, int dx, int dy) const;  // from cell (x, y) to its neighbour
    void Show(int x, int y, const Slide& slide);
    void Wake();
    Vec2 NoLineOffset(const Slide& slide, double now) const;

    BoardManager* Board() const;
    static bool Seen();
    mutable Ref<BoardManager> board_;  // the board on this object, found once
    Grid<Slide> slides_;
};
