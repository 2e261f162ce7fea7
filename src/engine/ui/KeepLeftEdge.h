#pragma once
// Keeps a rectangle's left edge on its parent rectangle's left edge whatever its width, so
// that what grows and shrinks with a bar (its shine) stays over the bar's filled part, which
// fills from the left.
#include "engine/Component.h"

class KeepLeftEdge : public Clonable<KeepLeftEdge> {
public:
    void OnFrame() override;
};
