#pragma once
// Shows a switch button's state as one of two pictures on the button's own image.
#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/Sprite.h"
#include "engine/ui/UiImage.h"

class SpriteSwapper : public Clonable<SpriteSwapper> {
public:
    // Set on the scene object.
    const Sprite* enabledSprite = nullptr;
    const Sprite* disabledSprite = nullptr;

    void OnCreate() override;
    // Shows the other picture; an image showing neither of them shows the enabled one.
    void SwapSprite();
    void SetEnabled(bool spriteEnabled);

private:
    Ref<UiImage> image;
};
