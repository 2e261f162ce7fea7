#pragma once
// How a back end's output becomes the engine's screen and camera, the same on every one.
//
// The engine's screen is virtual: the output's shape at the reference layout's scale, so
// that the whole 1280 x 1920 layout just fits at a canvas scale of 1 once the canvas
// decides whether to match the width or the height. A drag is then measured against the
// tile's size as on the reference phone (0.3 of a tile, whatever the output's size or pixel
// density), and the world's camera shows the same units as the canvas, which the highlights
// flying from the board to the timer bar rely on. The output's real pixels are only the
// drawing's business.
#include <vector>

#include "backends/shared/DrawnParts.h"
#include "engine/Math.h"

class Engine;
class SceneObject;

// The virtual screen for an output of this many pixels.
Vec2 VirtualScreenFor(int pixelWidth, int pixelHeight);

class CameraPlacer {
public:
    // World units are canvas units, centred: the board sits where the layout puts it, and a
    // highlight flying to a UI target lands on it. Should a world rectangle (the board)
    // reach past the screen's edge at that scale, the camera draws back until it fits.
    void Place(Engine& engine);

private:
    PartFinder parts_;
    std::vector<const SceneObject*> canvasRoots_;
};
