#pragma once
// Collects the drawing of the active scene as it stands after a frame: the backdrop, the
// world's sprite renderers through the camera, then every canvas in tree order. A canvas
// gives its images (a sprite, or a plain colour) with their fill from the left, colours,
// sizes, scales and shown/hidden state, and its text labels. Collecting what to draw is apart from painting it, so that a frame that
// shows what the last one showed is not painted at all, and one that differs only in a
// corner is painted only there. Painting the list is the back end's.
#include <string>
#include <unordered_map>
#include <vector>

#include "backends/shared/DrawList.h"
#include "backends/shared/DrawSources.h"
#include "backends/shared/DrawnParts.h"
#include "engine/Math.h"

class Engine;
class Scene;
class SceneObject;
class SpriteRenderer;

class SceneDrawer {
public:
    SceneDrawer(PictureSource& art, TextSource& text) : art_(art), text_(text) {}
    // The drawing of the scene as it stands, for an output of this many pixels.
    const DrawList& Collect(Engine& engine, int outputWidth, int outputHeight);

private:
    // Canvas units to canvas units: p * scale + offset (a pressed button shrinks its subtree).
    struct Transform {
        float scale = 1;
        Vec2 offset{};
        Vec2 Apply(Vec2 p) const { return p * scale + offset; }
    };
    struct Quad {
        Vec2 centre;  // output pixels, y down
        Vec2 size;    // output pixels; a negative side mirrors the picture
    };
    Vec2 ToOutput(Vec2 screen) const;
    void CollectWorld(Engine& engine, const Scene& scene);
    void DrawCanvasNode(Engine& engine, const SceneObject& object, Transform transform);
    // `scale` is how much larger the quad is drawn than the picture is painted (1: at its size).
    void DrawPicture(const std::string& spriteName, Quad quad, Color colour, float fill, bool captioned = false, Vec2 scale = {1, 1});
    void DrawPlain(Quad quad, Color colour, float fill);

    DrawList list_;
    // Kept from frame to frame so that collecting allocates nothing once warm.
    struct WorldItem {
        const SpriteRenderer* renderer;
        const SceneObject* object;
    };
    std::vector<WorldItem> worldItems_;
    std::vector<const SceneObject*> canvasRoots_;
    PartFinder parts_;
    bool IsSolid(const std::string& spriteName);
    std::unordered_map<std::string, bool> solid_;  // IsSolidArt, by sprite name
    PictureSource& art_;
    TextSource& text_;
    // Output pixels per engine screen pixel, and the engine screen's height.
    Vec2 pixelScale_{1, 1};
    float screenHeight_ = 1;
    float canvasScale_ = 1;
    Vec2 screenCentre_{};
};
