/*
 * Paints back to front: backdrop, sorted world sprites, then each root that has a canvas. Draw
 * refreshes the pixel scale and screen height first, because ToOutput and the size calculations
 * read them. World sprites and canvas images meet in DrawPicture, which takes its textures from
 * the art cache, while images without a sprite go to DrawPlain. The canvas walk passes its
 * Transform by value, so a pressed button shrinks its own subtree and leaves its siblings alone.
 */
#include "backends/sdl/SceneDrawer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "backends/sdl/ArtCache.h"
#include "backends/sdl/TextDrawer.h"
#include "engine/Engine.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"

namespace {
Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Looks only at the topmost ancestor, the same test by which Draw picks the canvases to walk.
bool UnderCanvas(const SceneObject& object) {
    const SceneObject* root = &object;
    while (root->Parent()) root = root->Parent();
    return root->Find<Canvas>() != nullptr;
}

// A button that cannot be used is drawn faded, as UI kits do.
constexpr Color kDisabledTint{0.78f, 0.78f, 0.78f, 0.55f};
// How a pressed button dips: down to 90% and back over a quarter of a second.
constexpr double kPressTime = 0.25;
constexpr float kPressDepth = 0.1f;

// Follows half a sine wave: 1 at the press, 0.9 at 0.125 s, and back to 1 at 0.25 s. A negative
// PressedAt gives 1, as does a time outside the dip.
float PressFactor(const SceneObject& object, double now) {
    auto* button = object.Find<AnimatedButton>();
    if (!button || button->PressedAt() < 0) return 1;
    double t = now - button->PressedAt();
    if (t < 0 || t >= kPressTime) return 1;
    return 1 - kPressDepth * static_cast<float>(std::sin(std::numbers::pi * t / kPressTime));
}
}  // namespace

// Engine screens have y upwards, the output downwards. With a height of 600 and a scale of 2, y =
// 100 lands at pixel row 1000.
Vec2 SceneDrawer::ToOutput(Vec2 screen) const {
    return {screen.x * pixelScale_.x, (screenHeight_ - screen.y) * pixelScale_.y};
}

void SceneDrawer::Draw(Engine& engine) {
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    // Worked out each frame because the output can change size: 1600 pixels over an 800 wide
    // screen give 2. Each axis has its own factor, so the engine's screen always fills the output.
    pixelScale_ = {static_cast<float>(outW) / static_cast<float>(engine.ScreenWidth()),
                   static_cast<float>(outH) / static_cast<float>(engine.ScreenHeight())};
    screenHeight_ = static_cast<float>(engine.ScreenHeight());

    SDL_SetRenderDrawColor(renderer_, 20, 16, 48, 255);
    SDL_RenderClear(renderer_);
    if (SDL_Texture* backdrop = art_.Backdrop(outW, outH)) SDL_RenderCopy(renderer_, backdrop, nullptr, nullptr);

    const Scene* scene = engine.Scenes().Active();
    if (!scene) return;
    DrawWorld(engine, *scene);
    for (SceneObject* root : scene->Roots())
        if (root->Find<Canvas>()) DrawCanvasNode(engine, *root, Transform{});
}

void SceneDrawer::DrawWorld(Engine& engine, const Scene& scene) {
    struct Item {
        const SpriteRenderer* renderer;
        const SceneObject* object;
    };
    std::vector<Item> items;
    for (const auto& object : scene.Objects()) {
        if (object->IsDestroyed() || !object->IsActive()) continue;
        for (const SpriteRenderer* r : object->FindAll<SpriteRenderer>())
            if (r->sprite && r->color.a > 0 && !UnderCanvas(*object)) items.push_back({r, object.get()});
    }
    // Stable, so sprites of equal order keep the scene's object order and do not swap places
    // between frames.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.renderer->order < b.renderer->order; });
    for (const Item& item : items) {
        Vec3 scale = item.object->WorldScale();
        Vec2 natural = item.renderer->sprite->NaturalSize();
        Vec2 size{natural.x * scale.x * engine.pixelsPerUnit * pixelScale_.x, natural.y * scale.y * engine.pixelsPerUnit * pixelScale_.y};
        Vec2 centre = ToOutput(engine.WorldToScreen(item.object->WorldPosition().XY()));
        DrawPicture(item.renderer->sprite->Name().c_str(), {centre, size}, item.renderer->color, 1);
    }
}

void SceneDrawer::DrawCanvasNode(Engine& engine, const SceneObject& object, Transform transform) {
    // The object's own flag is enough here: returning also skips the children, so a hidden parent
    // hides its whole subtree.
    if (!object.IsActiveSelf()) return;
    float press = PressFactor(object, engine.GameTime());
    Vec2 position = object.WorldPosition().XY();
    if (press != 1) {
        Vec2 pivot = transform.Apply(position);
        // Shrinks about the button's own position, which must stay put. With no earlier transform,
        // a press of 0.9 and x = 200, the offset becomes 20: 200 maps to 200, and a child at 300
        // moves to 290. Nested presses multiply.
        transform = {transform.scale * press, transform.offset * press + pivot * (1 - press)};
    }
    float canvasScale = engine.CanvasScale();
    Vec2 centre = ToOutput(engine.CanvasToScreen(transform.Apply(position)));
    Vec3 worldScale = object.WorldScale();
    auto* rect = object.Find<LayoutRect>();
    auto toPixels = [&](Vec2 canvasSize) {
        return Vec2{canvasSize.x * transform.scale * canvasScale * pixelScale_.x,
                    canvasSize.y * transform.scale * canvasScale * pixelScale_.y};
    };

    if (auto* image = object.Find<UiImage>()) {
        // The layout rectangle decides the size when there is one, then the sprite's natural size,
        // then a square of 100 units; the last two are scaled by the object's world scale.
        Vec2 size = rect ? rect->WorldSize()
                  : image->sprite ? Vec2{image->sprite->NaturalSize().x * worldScale.x, image->sprite->NaturalSize().y * worldScale.y}
                                  : Vec2{100 * worldScale.x, 100 * worldScale.y};
        Color colour = image->color;
        if (auto* button = object.Find<Button>(); button && !button->interactable)
            colour = {colour.r * kDisabledTint.r, colour.g * kDisabledTint.g, colour.b * kDisabledTint.b, colour.a * kDisabledTint.a};
        Quad quad{centre, toPixels(size)};
        bool captioned = object.Find<TextLabel>() != nullptr;
        if (image->sprite)
            DrawPicture(image->sprite->Name().c_str(), quad, colour, image->fill, captioned);
        else
            DrawPlain(quad, colour, image->fill);
    }
    if (auto* label = object.Find<TextLabel>()) {
        // The anchor starts at the object's centre. With a rectangle it moves to the edge the text
        // is aligned to: centre 400 and width 200 give 300 for left and 500 for right.
        TextDrawer::Placement where{centre, label->align, 0};
        if (rect) {
            float width = toPixels(rect->WorldSize()).x;
            where.maxWidth = std::fabs(width);
            if (label->align == TextLabel::Align::Left) where.anchor.x -= where.maxWidth * 0.5f;
            if (label->align == TextLabel::Align::Right) where.anchor.x += where.maxWidth * 0.5f;
        }
        // Takes the vertical scales only, and includes the press so that a caption shrinks with
        // its button.
        float pixels = label->fontSize * std::fabs(worldScale.y) * transform.scale * canvasScale * pixelScale_.y;
        text_.Draw(label->text, pixels, label->color, where);
    }
    // Children come after their parent's image and text, so they cover it, and later siblings
    // cover earlier ones.
    for (const SceneObject* child : object.Children()) DrawCanvasNode(engine, *child, transform);
}

void SceneDrawer::DrawPicture(const char* spriteName, Quad quad, Color colour, float fill, bool captioned) {
    if (colour.a <= 0 || fill <= 0) return;
    fill = std::min(fill, 1.0f);
    // The cache is asked for whole pixels, while the destination keeps its fractions: a width of
    // 99.6 asks for 100. A side under half a pixel rounds to 0 and nothing is drawn.
    int w = static_cast<int>(std::lround(std::fabs(quad.size.x))), h = static_cast<int>(std::lround(std::fabs(quad.size.y)));
    if (w < 1 || h < 1) return;
    SDL_Texture* texture = art_.Sprite(spriteName, w, h, captioned);
    if (!texture) return;
    // SDL keeps these on the texture between copies, so both are set for every draw; otherwise one
    // object's tint would carry over to the next user of the same texture.
    SDL_SetTextureColorMod(texture, Byte(colour.r), Byte(colour.g), Byte(colour.b));
    SDL_SetTextureAlphaMod(texture, Byte(colour.a));
    float fw = std::fabs(quad.size.x), fh = std::fabs(quad.size.y);
    SDL_FRect dst{quad.centre.x - fw * 0.5f, quad.centre.y - fh * 0.5f, fw * fill, fh};
    // Source and destination are cut by the same share, so a partial fill crops the picture and
    // does not squeeze it: 0.25 of 200 pixels takes the left 50. At least one column is kept.
    SDL_Rect src{0, 0, std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * fill))), h};
    int flip = (quad.size.x < 0 ? SDL_FLIP_HORIZONTAL : 0) | (quad.size.y < 0 ? SDL_FLIP_VERTICAL : 0);
    SDL_RenderCopyExF(renderer_, texture, &src, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
}

void SceneDrawer::DrawPlain(Quad quad, Color colour, float fill) {
    if (colour.a <= 0 || fill <= 0) return;
    float fw = std::fabs(quad.size.x), fh = std::fabs(quad.size.y);
    SDL_FRect dst{quad.centre.x - fw * 0.5f, quad.centre.y - fh * 0.5f, fw * std::min(fill, 1.0f), fh};
    // Without blending, SDL would write a translucent colour over the pixels beneath instead of
    // mixing with them.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, Byte(colour.r), Byte(colour.g), Byte(colour.b), Byte(colour.a));
    SDL_RenderFillRectF(renderer_, &dst);
}
