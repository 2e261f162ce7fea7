#include "shell/GUISizePingPong.h"

#include "engine/ui/UiImage.h"

void GUISizePingPong::OnCreate() {
    rectTransform = &Object();
    if (auto* image = Object().Find<UiImage>()) image->scaledFromOnePicture = true;
}

void GUISizePingPong::OnEnabled() { StartRoutine(PingPongSize()); }

void GUISizePingPong::SetQuiet(bool quiet) {
    quiet_ = quiet;
    if (quiet && rectTransform) rectTransform->localScale = {1, 1, 1};
}

Routine GUISizePingPong::PingPongSize() {
    if (!rectTransform) co_return;
    Vec3 currentScale = rectTransform->localScale;
    const Vec3 changeScale{0.01f, 0.01f, 0.01f};
    bool shrink = true;
    // The steps keep to changeDelay however often the screen is drawn: where frames come
    // slower (a quiet screen), a frame takes every step that fell due, and the pulse keeps
    // its pace.
    Cadence steps(changeDelay);
    while (rectTransform) {
        if (quiet_) {
            currentScale = {1, 1, 1};
            shrink = true;
        } else if (shrink) {
            currentScale = currentScale - changeScale;
            if (currentScale.x <= minScale.x) shrink = false;
        } else {
            currentScale = currentScale + changeScale;
            if (currentScale.x >= 1.0f) shrink = true;
        }
        rectTransform->localScale = currentScale;
        co_await steps.Next();
    }
}
