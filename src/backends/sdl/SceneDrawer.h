#pragma once
// Draws the active scene as it stands after a frame: the backdrop, the world's sprite
// renderers through the camera, then every canvas in tree order: images (a sprite, or a
// plain colour), their fill from the left, colours, sizes, scales and shown/hidden state,
// and text labels.
#include "engine/Math.h"

struct SDL_Renderer;
class ArtCache;
class TextDrawer;
class Engine;
class Scene;
class SceneObject;

class SceneDrawer {
public:
    SceneDrawer(SDL_Renderer* renderer, ArtCache& art, TextDrawer& text) : renderer_(renderer), art_(art), text_(text) {}
    void Draw(Engine& engine);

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
    void DrawWorld(Engine& engine, const Scene& scene);
    void DrawCanvasNode(Engine& engine, const SceneObject& object, Transform transform);
    void DrawPicture(const char* spriteName, Quad quad, Color colour, float fill, bool captioned = false);
    void DrawPlain(Quad quad, Color colour, float fill);

    SDL_Renderer* renderer_;
    ArtCache& art_;
    TextDrawer& text_;
    // Output pixels per engine screen pixel, and the engine screen's height.
    Vec2 pixelScale_{1, 1};
    float screenHeight_ = 1;
};
