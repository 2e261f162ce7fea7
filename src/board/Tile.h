#pragma once
// One cell of the board. The tile object never moves once laid out: kinds move between tiles
// as sprites. Match finding, marking and the swipe live here.
#include <array>
#include <span>
#include <vector>

#include "common/Clip.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/Sprite.h"

class BoardHost;
class BoardManager;

class Tile : public Clonable<Tile> {
public:
    void OnCreate() override;

    SpriteRenderer* Render() const { return render; }
    void SetRender(SpriteRenderer* value) { render = value; }
    bool ToBeClear() const { return toBeClear; }
    void SetToBeClear(bool value) { toBeClear = value; }
    bool IsEmpty() const { return !render || !render->sprite; }

    // Marking: flags every tile of the lines through this one for the next clear.
    void MarkClearMatch(std::span<const Vec2> paths);
    bool MarkClearMatches();
    // The same for a tile the caller knows to be laid out on board (the board's own pass).
    bool MarkClearMatchesOn(const BoardManager& board);
    // The same walk without marking: does this tile stand in a line?
    bool CheckMatches();
    // Back to the untinted colour.
    void Deselect();

    void SwapSprite(SpriteRenderer* render2);
    // A swap that made no line is undone after 0.2 s; input waits meanwhile.
    Routine SwapPrevSprite(Ref<SpriteRenderer> render2);

    void OnPointerPress(const PointerEvent& event) override;
    void OnPointerDrag(const PointerEvent& event) override;
    void OnPointerRelease(const PointerEvent& event) override;

    int matchFoundCount = 0;

    // One press at a time, shared by every tile.
    static inline Color selectedColor{0.5f, 0.5f, 0.5f, 1.0f};
    static inline Ref<Tile> swapTile;
    static inline Vec2 mouseDownPos{};
    static inline bool bNewMouseDown = false;

    // Where the layout put this tile, so that neighbours can be answered from the board's grid
    // (the same tiles a ray cast along the eight directions finds, without the casts).
    void SetCell(const BoardManager& board, int x, int y);
    int CellX() const { return cellX_; }
    int CellY() const { return cellY_; }

    static constexpr double SWAP_BACK_SECONDS = 0.2;

private:
    SceneObject* GetAdjacent(Vec2 castDir) const;
    std::vector<SceneObject*> GetAllAdjacentTiles() const;
    std::vector<SceneObject*> FindMatch(Vec2 castDir) const;
    std::vector<SceneObject*> RunAlong(std::span<const Vec2> paths) const;
    void CheckMatch(std::span<const Vec2> paths);
    // The run along paths counted on the board's grid (marking its tiles when mark is set);
    // -1 when this tile is not laid out on a live board or a path is not one of the eight
    // directions, and the ray casts must answer.
    int GridRun(std::span<const Vec2> paths, bool mark);
    // The run along one step from this tile on the board's grid of kinds (marking its tiles
    // when mark is set).
    int StepRun(const BoardManager& board, int dx, int dy, bool mark) const;
    // The same along one of the line rules' axes (its index in lines::Axes()), for a tile
    // known to be laid out on board.
    int AxisRun(const BoardManager& board, int axis, bool mark) const;
    // This tile is laid out on a live board, which then answers its neighbours.
    BoardManager* LaidOutBoard() const;
    void Select();
    // The game of this tile's board (the scene's board for a tile not laid out on one).
    BoardHost* Host() const;
    bool IsPlaying() const;
    void PlaySound(Clip clip) const;

    SpriteRenderer* render = nullptr;
    bool toBeClear = false;
    std::array<Vec2, 4> adjacentDirections{Vec2{0, 1}, Vec2{0, -1}, Vec2{-1, 0}, Vec2{1, 0}};
    bool matchFound = false;
    bool checkMatch = false;
    Vec3 originalPosition{};
    int cellX_ = -1, cellY_ = -1;
    Ref<BoardManager> board_;
};
