#include "shell/CanvasManager.h"

#include "engine/Engine.h"

void CanvasManager::OnCreate() {
    if (!cvScaler) cvScaler = Object().Find<CanvasScaler>();
}

float CanvasManager::ScreenRatio() { return static_cast<float>(Screen::Height()) / static_cast<float>(Screen::Width()); }

void CanvasManager::OnStart() {
    lastRatio = ScreenRatio();
    Decide();
}

void CanvasManager::OnFrame() {
    float ratio = ScreenRatio();
    if (ratio == lastRatio) return;
    lastRatio = ratio;
    Decide();
}

void CanvasManager::Decide() {
    if (!cvScaler) return;
    const float reference = cvScaler->referenceResolution.y / cvScaler->referenceResolution.x;
    // Equal ratios match the width.
    cvScaler->matchFactor = lastRatio < reference ? 1.0f : 0.0f;
}
