#include "shell/CanvasManager.h"

#include "engine/Engine.h"

void CanvasManager::OnCreate() {
    if (!cvScaler) cvScaler = Object().Find<CanvasScaler>();
}

// The part of the screen the layout fills: the screen less what the platform and a banner
// keep, so that the whole reference layout fits beside them.
float CanvasManager::ScreenRatio() { return Screen::LayoutHeight() / Screen::LayoutWidth(); }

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
