/*
 * Builds the board object and the tile template its manager points to. The template carries its
 * effect and burst as child objects, and the manager gets its grid size, tile sprites and a host
 * that connects it to the play state, sounds and HUD.
 */
#include <memory>
#include <string>

#include "board/BoardManager.h"
#include "board/BoardMotion.h"
#include "board/EffectTile.h"
#include "board/MoveHint.h"
#include "board/Tile.h"
#include "board/TileBurst.h"
#include "engine/Physics.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/ui/LayoutRect.h"
#include "scenes/GameBoardHost.h"
#include "scenes/GameScene.h"

namespace {
using L = GameSceneLayout;

SceneObject& BuildTileTemplate(Scene& scene) {
    SceneObject& tile = scene.CreateTemplate("Tile");
    tile.Add<SpriteRenderer>();
    tile.Add<Tile>();
    tile.Add<BoxCollider>().size = {L::COLLIDER_SIZE, L::COLLIDER_SIZE};
    tile.Add<LayoutRect>().size = {L::TILE_SIZE, L::TILE_SIZE};

    SceneObject& effect = scene.CreateObject("Effect", &tile);
    auto& renderer = effect.Add<SpriteRenderer>();
    renderer.sprite = Sprite::Named("effect");
    renderer.order = 1;
    effect.Add<EffectTile>();

    SceneObject& burst = scene.CreateObject("Burst", &tile);
    burst.Add<SpriteRenderer>().order = 2;
    burst.Add<TileBurst>();
    return tile;
}
}  // namespace

void BuildGameBoard(Scene& scene) {
    SceneObject& board = scene.CreateObject("Board");
    board.localPosition = {L::BOARD_X, L::BOARD_Y, 0};
    board.Add<LayoutRect>().size = {L::BOARD_WIDTH, L::BOARD_HEIGHT};
    auto& manager = board.Add<BoardManager>();
    manager.host = std::make_shared<GameBoardHost>();
    board.Add<BoardMotion>();
    // The HUD's builder looks this up to hand it the no-moves notice and skips that if it finds
    // none, so the board must be built before the HUD.
    board.Add<MoveHint>();
    manager.xSize = L::COLUMNS;
    manager.ySize = L::ROWS;
    manager.tile = &BuildTileTemplate(scene);
    // With KINDS at 6 this loads tile_0 to tile_5, in index order.
    for (int k = 0; k < L::KINDS; ++k) manager.characters.push_back(Sprite::Named("tile_" + std::to_string(k)));
}
