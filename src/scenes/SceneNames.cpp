/*
 * Ties each scene name to the function that builds that scene.
 */
#include "scenes/SceneNames.h"

#include "engine/SceneManager.h"
#include "scenes/GameScene.h"
#include "scenes/MenuScene.h"

void RegisterGameScenes(SceneManager& scenes) {
    scenes.Register(kMenuScene, BuildMenuScene);
    scenes.Register(kGameScene, BuildGameScene);
}
