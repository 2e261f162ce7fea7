/*
 * Moves a canvas between two arrangements. Place records the objects, OnStart takes the tall
 * values to return to, and OnFrame calls Apply when the screen turns from one shape to the other.
 * The tall values must be read before the first Apply, which overwrites them on the live objects.
 */
#include "shell/WideLayout.h"

#include "engine/Engine.h"
#include "engine/Scene.h"

void WideLayout::Place(SceneObject& object, Vec3 widePosition, float wideScale) {
    // A wideScale of exactly 1 leaves scaled false, so Apply moves the object but never sets its
    // scale.
    placements_.push_back({&object, object.localPosition, widePosition, wideScale != 1, object.localScale, {wideScale, wideScale, 1}});
}

void WideLayout::OnCreate() {
    if (!cvScaler) cvScaler = Object().Find<CanvasScaler>();
}

void WideLayout::OnStart() {
    if (cvScaler) tallReference_ = cvScaler->referenceResolution, tallMinimumHitSize_ = cvScaler->minimumHitSize;
    // Where the scene built them, as they stand now.
    for (Placement& p : placements_)
        if (SceneObject* object = p.object.Get()) p.tall = object->localPosition, p.tallScale = object->localScale;
    wide_ = Screen::LayoutIsWide();
    // A tall start needs no Apply: the scene already stands that way.
    if (wide_) Apply();
}

void WideLayout::OnFrame() {
    if (Screen::LayoutIsWide() == wide_) return;
    wide_ = !wide_;
    Apply();
}

void WideLayout::Apply() {
    if (cvScaler) {
        cvScaler->referenceResolution = wide_ ? wideReference : tallReference_;
        cvScaler->minimumHitSize = wide_ ? wideMinimumHitSize : tallMinimumHitSize_;
    }
    for (const Placement& p : placements_)
        if (SceneObject* object = p.object.Get()) {
            object->localPosition = wide_ ? p.wide : p.tall;
            if (p.scaled) object->localScale = wide_ ? p.wideScale : p.tallScale;
        }
}
