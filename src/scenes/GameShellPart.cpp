#include "engine/Scene.h"
#include "scenes/GameScene.h"
#include "shell/GameManager.h"

void BuildGameShell(Scene& scene, SceneObject&) { scene.CreateObject("GameManager").Add<GameManager>(); }
