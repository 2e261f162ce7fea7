#pragma once
// The Game scene's board: a grid of tiles cloned from one template, laid out to fill the
// board's rectangle and dealt kinds so that no line of three stands when play begins. Holds
// the state the whole board shares (tile size, combo, the busy flags) and the refill rule.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "board/BoardHost.h"
#include "board/BusyCount.h"
#include "board/Grid.h"
#include "common/qvfSingleton.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/Sprite.h"

class BoardMotion;
class RandomStream;
class Tile;

class BoardManager : public qvfSingleton<BoardManager> {
public:
    // Set on the scene object.
    std::vector<const Sprite*> characters;
    Ref<SceneObject> tile;
    int xSize = 0;
    int ySize = 0;

    // Set on the scene: the game the board is played in.
    std::shared_ptr<BoardHost> host;

    bool bHasChecked = false;
    Grid<Ref<SceneObject>> tiles;

    // A column drop or a swap-back runs: pointer input is refused. Each running one holds it.
    static inline BusyCount IsShifting;
    // A cascade is under way, from its first clear pass until the board is quiet. Each clear
    // pass holds it, and hands over to the next pass it starts.
    static inline BusyCount IsMatching;

    int REF_SCREEN_WIDTH = 1280;
    int REF_SCREEN_HEIGHT = 1920;

    static inline float tilesize = 0;
    static inline int combo = 0;
    static float TileSize() { return tilesize; }

    void OnStart() override;

    void ResetBoard();
    void ResetBoardSprite();

    // One clear pass of the cascade: empty the marked tiles, drop and refill the columns,
    // then look for new lines (which start the next pass).
    Routine ClearTilesAndShift();
    void ReMarkAllTiles(int startY);

    // What a refilled column was credited with. The host is credited first; listeners (the
    // headless game's statistics, tests) hear of every column here.
    using ColumnCredit = ::ColumnCredit;
    static inline std::function<void(const ColumnCredit&)> onColumnCredited;

    Tile* TileAt(int x, int y) const;
    // The laid-out tile of a cell without the checks of TileAt: the tiles live exactly as long
    // as the board, and the matching walks ask for thousands of cells per pass.
    Tile* FastTileAt(int x, int y) const { return tileComponents_.Contains(x, y) ? tileComponents_(x, y) : nullptr; }

    // The kind of every cell (null: empty, or no tile there), the one grid the rules, the
    // hint and the bot read. Each tile's renderer shows its cell's kind: a kind changes only
    // through SetKindAt and SwapKinds, which keep the two together.
    const Grid<const Sprite*>& Kinds() const { return kinds_; }
    const Sprite* KindAt(int x, int y) const { return kinds_.Contains(x, y) ? kinds_(x, y) : nullptr; }
    void SetKindAt(int x, int y, const Sprite* kind);
    void SwapKinds(int x1, int y1, int x2, int y2);
    // Counts every change of a kind: a reader that saw this number has seen the board as it is.
    std::uint64_t KindsVersion() const { return kindsVersion_; }

    const Sprite* GetNewSprite(int x, int y);

    // How the board's moves are drawn; absent on a board built without it.
    BoardMotion* Motion() const;

private:
    Grid<Tile*> tileComponents_;
    // The drops running in each column: a second cascade may drop a column beside the first.
    std::vector<BusyCount> columnDrops_;
    Grid<const Sprite*> kinds_;
    std::uint64_t kindsVersion_ = 0;
    void CreateBoard();
    // A board left behind mid-cascade must not hold up this one.
    static void ForgetLeftoverState();
    Routine ShiftTilesDown(int x, int yStart);
    // The empty cells of column x at yStart and above.
    int EmptyCells(int x, int yStart) const;
    // The lowest empty row of column x at yStart or above, or -1.
    int LowestEmptyRow(int x, int yStart) const;
    // lowestCleared: the column's lowest emptied row, where its points are shown rising.
    void CreditColumn(int x, int nullCount, int lowestCleared);
    // The random stream of the engine this board runs in: deals and refills draw from it.
    RandomStream& Randomness() const;
    // The edge of one cell, from the board's rectangle.
    float ComputeTileSize() const;
    const Sprite* DealKind(const Grid<const Sprite*>& dealt, int x, int y, bool& starved);
    void ReportStarvedDeal(bool starved, const char* what);
};
