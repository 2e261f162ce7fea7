/*
 * Switches one image between two pictures, by toggle or by given state; without an image, both do
 * nothing.
 */
#include "shell/SpriteSwapper.h"

void SpriteSwapper::OnCreate() { image = Object().Find<UiImage>(); }

void SpriteSwapper::SwapSprite() {
    if (!image) return;
    image->sprite = image->sprite == enabledSprite ? disabledSprite : enabledSprite;
}

void SpriteSwapper::SetEnabled(bool spriteEnabled) {
    if (image) image->sprite = spriteEnabled ? enabledSprite : disabledSprite;
}
