#pragma once
// Shrinks its object (never grows it) so that its rectangle, centred on the canvas, keeps
// inside the part of the screen the layout fills with a little room round it: a panel drawn
// for a tall screen stays whole, clear of the banner, on a phone on its side, and refits when
// the screen turns.
#include "engine/Component.h"

class FitInsideLayout : public Clonable<FitInsideLayout> {
public:
    float room = 0.04f;  // of the layout's size, shared between the two sides

    // Also at once when made, so that the first frame already shows it fitted.
    void Fit();
    void OnFrame() override { Fit(); }
};
