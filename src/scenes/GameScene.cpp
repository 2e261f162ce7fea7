#include "scenes/GameScene.h"

#include "engine/Math.h"
#include "engine/Scene.h"
#include "engine/ui/Canvas.h"
#include "scenes/ShellParts.h"
#include "services/GamesService.h"

SceneObject& BuildCanvas(Scene& scene) {
    SceneObject& canvas = scene.CreateObject("Canvas");
    canvas.Add<Canvas>();
    canvas.Add<CanvasScaler>().referenceResolution = {1280, 1920};
    return canvas;
}

namespace {
// On a screen wider than tall the board stands on the right at the layout's full height
// (kWideReference), and what is above it on a tall screen stands in a column on its left:
// the logos and the item, the scores, the timer bar (narrower), the switches below.
//
// The tiles lie 110 below the board's own position (GameSceneLayout::BOARD_Y); so placed,
// the tiles and the board's rectangle both keep inside the wide layout.
constexpr Vec3 kWideBoard{435, 55, 0};
constexpr float kColumnX = -580;
constexpr float kBarY = -80;
constexpr float kBarScale = 0.78f;
}  // namespace

void BuildGameScene(Scene& scene) {
    // Before the board deals its first tiles.
    games::DealNextGame();
    SceneObject& canvas = BuildCanvas(scene);
    BuildGameShell(scene, canvas);
    BuildGameBoard(scene);
    BuildGameHud(scene, canvas);
    // Over the top rows of the board, as on a tall screen.
    const Vec3 overBoard{kWideBoard.x, kWideBoard.y + 360, 0};
    shellparts::FinishCanvas(canvas, {{"Board", kWideBoard},
                                      {"LiteLogo", {kColumnX - 220, 560, 0}},
                                      {"RLogo", {kColumnX - 220, 560, 0}},
                                      {"LeaderboardButton", {kColumnX + 280, 560, 0}},
                                      {"MixItem", {kColumnX - 80, 380, 0}},
                                      {"ScoreCaption", {kColumnX - 250, 170, 0}},
                                      {"Score", {kColumnX - 250, 100, 0}},
                                      {"HighScoreRecord", {kColumnX, 110, 0}},
                                      {"MoveCounterCaption", {kColumnX + 250, 170, 0}},
                                      {"MoveCounter", {kColumnX + 250, 100, 0}},
                                      {"TimerBarFrame", {kColumnX, kBarY, 0}, kBarScale},
                                      {"TimerBar", {kColumnX, kBarY, 0}, kBarScale},
                                      {"TimerBarCenter", {kColumnX, kBarY, 0}},
                                      // The shell puts the two 150 either side and 250 above this.
                                      {"Switches", {kColumnX, -670, 0}},
                                      {"ComboAnchor", overBoard},
                                      {"WarningSeconds", overBoard},
                                      {"NoMovesNotice", {overBoard.x, overBoard.y + 80, 0}}});
}
