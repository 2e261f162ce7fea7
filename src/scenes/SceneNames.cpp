#include "scenes/SceneNames.h"

#include "engine/SceneManager.h"
#include "scenes/GameScene.h"

void RegisterGameScenes(SceneManager& scenes) { scenes.Register(kGameScene, BuildGameScene); }
