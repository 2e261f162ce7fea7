#include "engine/ui/Canvas.h"

#include <cmath>

float CanvasScaler::ScaleFor(float width, float height) const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.0f;
    // Blend in log space so that a half-way factor is fair to both axes.
    float byWidth = std::log2(width / referenceResolution.x);
    float byHeight = std::log2(height / referenceResolution.y);
    return std::exp2(byWidth + (byHeight - byWidth) * matchFactor);
}
