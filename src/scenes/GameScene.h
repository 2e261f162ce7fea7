#pragma once
class Scene;
class SceneObject;

// Board geometry of the Game scene, shared by its builder and by tests.
struct GameSceneLayout {
    static constexpr int COLUMNS = 8;
    static constexpr int ROWS = 9;
    static constexpr int KINDS = 6;
    static constexpr float BOARD_WIDTH = 1120;
    static constexpr float BOARD_HEIGHT = 1260;
    static constexpr float BOARD_X = 0;
    // The layout places the grid around the board's world position taken again as a local
    // offset, so the tiles centre at twice this: y = -220, between the HUD and the bottom.
    static constexpr float BOARD_Y = -110;
    static constexpr float TILE_SIZE = 100;      // the template's natural size
    static constexpr float COLLIDER_SIZE = 80;   // smaller than a cell, so that a diagonal ray
                                                 // meets the diagonal neighbour first
};

// The Game scene is built in parts, one per subsystem: the shell (game manager, sounds,
// switches, item node and popup), the board, and the HUD on the canvas.
void BuildGameScene(Scene& scene);
void BuildGameShell(Scene& scene, SceneObject& canvas);
void BuildGameBoard(Scene& scene);
void BuildGameHud(Scene& scene, SceneObject& canvas);
// The canvas both scenes lay their UI on: reference size 1280 x 1920.
SceneObject& BuildCanvas(Scene& scene);
