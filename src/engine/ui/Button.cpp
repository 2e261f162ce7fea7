/*
 * Turns pointer releases into clicks, measured against a target worked out in canvas units. A
 * release counts only after a press, and Click() is virtual, so AnimatedButton reuses that path
 * and only delays the event.
 */
#include "engine/ui/Button.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/ui/LayoutRect.h"

Button::HitArea Button::HitAreaOf(const LayoutRect& rect) const {
    Vec2 size = rect.WorldSize();
    if (steadyHitArea) {
        // Dividing by the object's own scale leaves the parents' scale in force: 100 wide at a
        // pulse of 1.2 measures 120 and comes back to 100. A zero scale is skipped, as it cannot
        // be divided by.
        const Vec3 own = Object().localScale;
        if (own.x != 0 && own.y != 0) size = {size.x / own.x, size.y / own.y};
    }
    const float least = Engine::Current().MinimumHitSize();
    size = {std::max(std::fabs(size.x), least), std::max(std::fabs(size.y), least)};
    return {Object().WorldPosition().XY(), size};
}

void Button::Click() {
    if (interactable) onClick.Invoke();
}

void Button::OnPointerRelease(const PointerEvent& event) {
    bool wasPressed = pressed_;
    pressed_ = false;
    if (!wasPressed) return;
    auto* rect = Object().Find<LayoutRect>();
    Vec2 canvasPoint = Engine::Current().ScreenToCanvas(event.screenPosition);
    // The press was taken on the target, which may be larger than the picture: so is the release.
    if (!rect || HitAreaOf(*rect).Contains(canvasPoint)) Click();
}

void AnimatedButton::Click() {
    if (!interactable || blocked_ || !IsActive()) return;
    blocked_ = true;
    lastTrigger_ = "Pressed";
    pressedAt_ = Time::Now();
    StartRoutine(FireAfterDelay());
}

Routine AnimatedButton::FireAfterDelay() {
    co_await Seconds(CLICK_DELAY);
    onClick.Invoke();
    co_await Seconds(BLOCK_TIME - CLICK_DELAY);
    blocked_ = false;
}
