#include "scenes/GameScene.h"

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

void BuildGameScene(Scene& scene) {
    // Before the board deals its first tiles.
    games::DealNextGame();
    SceneObject& canvas = BuildCanvas(scene);
    BuildGameShell(scene, canvas);
    BuildGameBoard(scene);
    BuildGameHud(scene, canvas);
    shellparts::FinishCanvas(canvas);
}
