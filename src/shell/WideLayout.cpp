#include "shell/WideLayout.h"

#include "engine/Engine.h"
#include "engine/Scene.h"

void WideLayout::Place(SceneObject& object, Vec3 widePosition, float wideScale) {
    placements_.push_back({&object, object.localPosition, widePosition, wideScale != 1, object.localScale, {wideScale, wideScale, 1}});
}

void WideLayout::OnCreate() {
    if (!cvScaler) cvScaler = Object().Find<CanvasScaler>();
}

// The part of the screen the layout fills, as the CanvasManager measures it.
bool WideLayout::ScreenIsWide() { return Screen::LayoutWidth() > Screen::LayoutHeight(); }

void WideLayout::OnStart() {
    if (cvScaler) tallReference_ = cvScaler->referenceResolution;
    // Where the scene built them, as they stand now.
    for (Placement& p : placements_)
        if (SceneObject* object = p.object.Get()) p.tall = object->localPosition, p.tallScale = object->localScale;
    for (const auto& object : Object().GetScene().Objects()) {
        const SceneObject* root = object.get();
        while (root->Parent()) root = root->Parent();
        if (root != &Object() || object->IsDestroyed()) continue;
        if (Button* button = object->Find<Button>()) targets_.push_back({button, button->minimumHitSize});
    }
    wide_ = ScreenIsWide();
    if (wide_) Apply();
}

void WideLayout::OnFrame() {
    if (ScreenIsWide() == wide_) return;
    wide_ = !wide_;
    Apply();
}

void WideLayout::Apply() {
    if (cvScaler) cvScaler->referenceResolution = wide_ ? wideReference : tallReference_;
    for (const Target& t : targets_)
        if (Button* button = t.button.Get()) button->minimumHitSize = wide_ ? t.tall * wideHitScale : t.tall;
    for (const Placement& p : placements_)
        if (SceneObject* object = p.object.Get()) {
            object->localPosition = wide_ ? p.wide : p.tall;
            if (p.scaled) object->localScale = wide_ ? p.wideScale : p.tallScale;
        }
}
