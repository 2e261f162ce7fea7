#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/UiImage.h"
#include "play/GUIManager.h"
#include "scenes/GameScene.h"

void BuildGameHud(Scene& scene, SceneObject& canvas) {
    SceneObject& hud = scene.CreateObject("HUD", &canvas);
    auto& gui = hud.Add<GUIManager>();

    SceneObject& center = scene.CreateObject("TimerBarCenter", &canvas);
    center.localPosition = {0, 760, 0};
    center.Add<LayoutRect>().size = {60, 60};
    center.Add<UiImage>().sprite = Sprite::Named("timer_marker");
    center.SetActive(false);
    gui.imageTimerBarCenter = &center;
}
