#pragma once
// A button: a press that starts and ends on its rectangle clicks it.
//
// AnimatedButton is the scenes' usual button: a click while it is interactable and not
// blocked blocks further clicks, sets the trigger "Pressed" (the press animation), fires the
// click event 0.1 s later and lifts the block 0.5 s after the click.
#include <string>

#include "engine/CallbackList.h"
#include "engine/Component.h"
#include "engine/Math.h"

class LayoutRect;

class Button : public Clonable<Button> {
public:
    CallbackList onClick;
    bool interactable = true;
    // The target keeps the rectangle's size whatever the button's own scale does (a pulse),
    // so that a thumb meets the same area at every moment.
    bool steadyHitArea = false;

    // Where a press takes it, in canvas units (y up): its rectangle, grown round its centre
    // to the canvas's least target (CanvasScaler::minimumHitSize).
    struct HitArea {
        Vec2 centre;
        Vec2 size;
        bool Contains(Vec2 p) const {
            return p.x >= centre.x - size.x * 0.5f && p.x <= centre.x + size.x * 0.5f && p.y >= centre.y - size.y * 0.5f &&
                   p.y <= centre.y + size.y * 0.5f;
        }
    };
    HitArea HitAreaOf(const LayoutRect& rect) const;

    // A press that ended on the button. The base fires onClick at once.
    virtual void Click();

    void OnPointerPress(const PointerEvent&) override { pressed_ = true; }
    void OnPointerRelease(const PointerEvent& event) override;

private:
    bool pressed_ = false;
};

class AnimatedButton : public Clonable<AnimatedButton, Button> {
public:
    static constexpr double CLICK_DELAY = 0.1;
    static constexpr double BLOCK_TIME = 0.5;

    void Click() override;
    void OnEnabled() override { blocked_ = false; }

    bool IsBlocked() const { return blocked_; }
    const std::string& LastTrigger() const { return lastTrigger_; }
    double PressedAt() const { return pressedAt_; }

private:
    Routine FireAfterDelay();
    bool blocked_ = false;
    std::string lastTrigger_;
    double pressedAt_ = -1;
};
