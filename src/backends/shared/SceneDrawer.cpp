/*
 * Turns the active scene into a flat list of draw operations in output pixels, later ones lying
 * over earlier ones. Collect sets the scales for the frame, adds the backdrop, then the world's
 * sprites sorted by order, then each canvas tree from parent to child. Both kinds of object end in
 * DrawPicture, or DrawPlain where no texture is needed, which snap them to whole pixels; labels go
 * through the text drawer into the same list. The scale members are shared by all these steps, so
 * they hold good only once Collect has set them.
 */
#include "backends/shared/SceneDrawer.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <numbers>
#include <vector>

#include "backends/shared/Art.h"
#include "engine/Engine.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"

namespace {
// A button that cannot be used is drawn faded, as UI kits do.
constexpr Color kDisabledTint{0.78f, 0.78f, 0.78f, 0.55f};
// How a pressed button dips: down to 90% and back over a quarter of a second.
constexpr double kPressTime = 0.25;
constexpr float kPressDepth = 0.1f;

// Half a sine wave over the press: at 0.125 seconds the factor is at its lowest, 0.9. No button,
// no press yet or a finished press gives exactly 1, which the caller tests for.
float PressFactor(const AnimatedButton* button, double now) {
    if (!button || button->PressedAt() < 0) return 1;
    double t = now - button->PressedAt();
    if (t < 0 || t >= kPressTime) return 1;
    return 1 - kPressDepth * static_cast<float>(std::sin(std::numbers::pi * t / kPressTime));
}
}  // namespace

// Screen y runs up and output y runs down: with a screen 600 high and a scale of 2, a screen y of
// 100 becomes 1000.
Vec2 SceneDrawer::ToOutput(Vec2 screen) const {
    return {screen.x * pixelScale_.x, (screenHeight_ - screen.y) * pixelScale_.y};
}

// The returned list is a member that the next call clears and refills, so a caller that needs it
// longer must copy it.
const DrawList& SceneDrawer::Collect(Engine& engine, int outW, int outH) {
    // The two axes are scaled separately, so an output of another shape stretches the picture. The
    // engine's screen size must not be zero.
    pixelScale_ = {static_cast<float>(outW) / static_cast<float>(engine.ScreenWidth()),
                   static_cast<float>(outH) / static_cast<float>(engine.ScreenHeight())};
    screenHeight_ = static_cast<float>(engine.ScreenHeight());
    canvasScale_ = engine.CanvasScale();
    screenCentre_ = engine.LayoutArea().centre;
    list_.width = outW;
    list_.height = outH;
    list_.ops.clear();
    if (BackdropPicture backdrop = art_.Backdrop(outW, outH); backdrop.texture)
        list_.ops.push_back({backdrop.texture, {0, 0, backdrop.width, backdrop.height},
                             {0, 0, static_cast<float>(outW), static_cast<float>(outH)}});

    const Scene* scene = engine.Scenes().Active();
    // Without an active scene the frame is the backdrop alone, if there is one.
    if (!scene) return list_;
    canvasRoots_.clear();
    for (SceneObject* root : scene->Roots())
        if (parts_.Of(*root).canvas) canvasRoots_.push_back(root);
    // Needs canvasRoots_ already filled, since it leaves out everything below those roots. Running
    // before the canvases puts the interface on top of the world.
    CollectWorld(engine, *scene);
    for (const SceneObject* root : canvasRoots_) DrawCanvasNode(engine, *root, Transform{});
    return list_;
}

void SceneDrawer::CollectWorld(Engine& engine, const Scene& scene) {
    auto underCanvas = [&](const SceneObject& object) {
        const SceneObject* root = &object;
        while (root->Parent()) root = root->Parent();
        return std::find(canvasRoots_.begin(), canvasRoots_.end(), root) != canvasRoots_.end();
    };
    worldItems_.clear();
    for (const auto& object : scene.Objects()) {
        // The object's own checks, including the climb to its root, wait until one of its
        // renderers has something to show, and run at most once per object. A failure leaves drawn
        // false and skips its other renderers.
        bool drawn = true, checked = false;
        parts_.ForEachSpriteRenderer(*object, [&](const SpriteRenderer* r) {
            if (!drawn || !r->sprite || r->color.a <= 0 || r->drawAlpha <= 0) return;
            if (!checked) {
                checked = true;
                drawn = !object->IsDestroyed() && object->IsActive() && !underCanvas(*object);
                if (!drawn) return;
            }
            // These are borrowed pointers, used only within this call, so the scene must not lose
            // objects before the loop below ends.
            worldItems_.push_back({r, object.get()});
        });
    }
    // Stable, so sprites of equal order keep the scene's order and overlapping ones do not trade
    // places from frame to frame.
    std::stable_sort(worldItems_.begin(), worldItems_.end(),
                     [](const WorldItem& a, const WorldItem& b) { return a.renderer->order < b.renderer->order; });
    for (const WorldItem& item : worldItems_) {
        Vec3 scale = item.object->WorldScale();
        Vec2 natural = item.renderer->sprite->NaturalSize();
        float drawn = item.renderer->drawScale * engine.pixelsPerUnit;
        // A negative world scale keeps its sign here, and DrawPicture turns it into a flip.
        Vec2 size{natural.x * scale.x * drawn * pixelScale_.x, natural.y * scale.y * drawn * pixelScale_.y};
        Vec2 centre = ToOutput(engine.WorldToScreen(item.renderer->DrawnPosition()));
        Color colour = item.renderer->color;
        colour.a *= item.renderer->drawAlpha;
        DrawPicture(item.renderer->sprite->Name(), {centre, size}, colour, 1);
    }
}

// Draws the object's image, then its label, then its children, so children lie on top. An inactive
// object drops its whole subtree. The transform is passed by value: a press moves the button and
// its descendants but not its siblings.
void SceneDrawer::DrawCanvasNode(Engine& engine, const SceneObject& object, Transform transform) {
    if (!object.IsActiveSelf()) return;
    DrawnParts parts = parts_.Of(object);
    float press = PressFactor(parts.animated, engine.GameTime());
    Vec2 position = object.WorldPosition().XY();
    if (press != 1) {
        // Shrinks about the button's own position, which stays put: with a pivot at 100 and a
        // press of 0.9, a point at 200 moves to 190 while 100 stays 100.
        Vec2 pivot = transform.Apply(position);
        transform = {transform.scale * press, transform.offset * press + pivot * (1 - press)};
    }
    float canvasScale = canvasScale_;
    // As Engine::CanvasToScreen, with the scale found once for the whole drawing.
    Vec2 centre = ToOutput(transform.Apply(position) * canvasScale + screenCentre_);
    Vec3 worldScale = object.WorldScale();
    const LayoutRect* rect = parts.rect;
    // The object's own scale is not applied here; the sprite and fallback sizes below are
    // multiplied by worldScale first.
    auto toPixels = [&](Vec2 canvasSize) {
        return Vec2{canvasSize.x * transform.scale * canvasScale * pixelScale_.x,
                    canvasSize.y * transform.scale * canvasScale * pixelScale_.y};
    };

    if (const UiImage* image = parts.image) {
        // The layout rectangle decides the size if there is one, then the sprite's natural size;
        // an image with neither is 100 canvas units square before scaling.
        Vec2 size = rect ? rect->WorldSize()
                  : image->sprite ? Vec2{image->sprite->NaturalSize().x * worldScale.x, image->sprite->NaturalSize().y * worldScale.y}
                                  : Vec2{100 * worldScale.x, 100 * worldScale.y};
        Color colour = image->color;
        // Only the image is faded; a label on the same object keeps its own colour.
        if (const Button* button = parts.button; button && !button->interactable)
            colour = {colour.r * kDisabledTint.r, colour.g * kDisabledTint.g, colour.b * kDisabledTint.b, colour.a * kDisabledTint.a};
        Quad quad{centre, toPixels(size)};
        bool captioned = parts.label != nullptr;
        // A picture whose size changes all the time is painted at its object's own scale of 1
        // and drawn scaled: one picture for all of a pulse's sizes.
        Vec2 scale{1, 1};
        // DrawPicture divides by this scale, so zero is left out. At a local scale of 1.1, an
        // image 110 pixels wide asks for a picture 100 wide.
        if (image->scaledFromOnePicture && object.localScale.x != 0 && object.localScale.y != 0)
            scale = {std::fabs(object.localScale.x), std::fabs(object.localScale.y)};
        if (image->sprite)
            DrawPicture(image->sprite->Name(), quad, colour, image->fill, captioned, scale);
        else
            DrawPlain(quad, colour, image->fill);
    }
    if (const TextLabel* label = parts.label) {
        TextPlacement where{centre, label->align, 0};
        if (rect) {
            float width = toPixels(rect->WorldSize()).x;
            where.maxWidth = std::fabs(width);
            // The anchor moves from the centre to the edge the text is aligned to: a centre of 400
            // and a width of 200 put left-aligned text at 300.
            if (label->align == TextLabel::Align::Left) where.anchor.x -= where.maxWidth * 0.5f;
            if (label->align == TextLabel::Align::Right) where.anchor.x += where.maxWidth * 0.5f;
        }
        // Text has a single size, so it follows the vertical scales only and ignores any
        // horizontal stretch.
        float pixels = label->fontSize * std::fabs(worldScale.y) * transform.scale * canvasScale * pixelScale_.y;
        text_.Draw(label->text, pixels, label->color, where, list_.ops);
    }
    for (const SceneObject* child : object.Children()) DrawCanvasNode(engine, *child, transform);
}

// The answer is kept by name after the first lookup, so it must not change for a name while this
// drawer lives.
bool SceneDrawer::IsSolid(const std::string& spriteName) {
    auto it = solid_.find(spriteName);
    if (it == solid_.end()) it = solid_.emplace(spriteName, IsSolidArt(spriteName)).first;
    return it->second;
}

void SceneDrawer::DrawPicture(const std::string& spriteName, Quad quad, Color colour, float fill, bool captioned, Vec2 scale) {
    if (colour.a <= 0 || fill <= 0) return;
    // Solid art needs no texture, so it becomes a plain rectangle whose edges are rounded by
    // DrawPlain.
    if (IsSolid(spriteName)) {
        DrawPlain(quad, colour, fill);
        return;
    }
    fill = std::min(fill, 1.0f);
    // Sizes are rounded to whole pixels, so a side shorter than half a pixel draws nothing.
    int w = static_cast<int>(std::lround(std::fabs(quad.size.x))), h = static_cast<int>(std::lround(std::fabs(quad.size.y)));
    if (w < 1 || h < 1) return;
    SizedPicture picture =
        scale.x == 1 && scale.y == 1
            ? art_.SpriteToDraw(spriteName, w, h, captioned)
            : art_.SpriteToDraw(spriteName, static_cast<int>(std::lround(std::fabs(quad.size.x) / scale.x)),
                                static_cast<int>(std::lround(std::fabs(quad.size.y) / scale.y)), captioned);
    // An operation without a texture is how DrawPlain describes a plain rectangle, so a missing
    // picture has to stop here or it would be listed as a block of colour.
    if (!picture.texture) return;
    float fw = std::fabs(quad.size.x);
    // On whole pixels, one texel to a pixel: the picture was painted at this very size, so
    // the copy is crisp, and exact however a repaint of part of the screen clips it. Its
    // left edge is its rectangle's on the nearest pixel, and its filled width the same width
    // as any overlay sized by the fill and kept on the same left edge, so that a shrinking
    // picture (the timer bar and its shine) moves on screen only when its drawn width
    // changes by a pixel.
    int shown = std::clamp(static_cast<int>(std::lround(fw * fill)), 1, w);
    PixelRectF dst{std::round(quad.centre.x - fw * 0.5f), std::round(quad.centre.y - static_cast<float>(h) * 0.5f),
                   static_cast<float>(shown), static_cast<float>(h)};
    // A picture painted at another size is drawn scaled: the same part of it.
    PixelRect src{0, 0, shown, h};
    // The shown part is carried over in proportion: 55 of 110 pixels drawn from a picture 100 wide
    // take its first 50 columns. At least one column is kept.
    if (picture.width != w || picture.height != h)
        src = {0, 0, std::clamp(static_cast<int>(std::lround(static_cast<float>(shown) * static_cast<float>(picture.width) / static_cast<float>(w))), 1, picture.width),
               picture.height};
    int flip = (quad.size.x < 0 ? kFlipHorizontal : kFlipNone) | (quad.size.y < 0 ? kFlipVertical : kFlipNone);
    list_.ops.push_back({picture.texture, src, dst, ToRgba8(colour), flip});
}

// Rounds the edges rather than the size, so rectangles that share an edge meet without a gap or
// overlap. A centre of 10, a width of 5 and a fill of 0.5 give edges 7.5 and 10, drawn from 8 to
// 10.
void SceneDrawer::DrawPlain(Quad quad, Color colour, float fill) {
    if (colour.a <= 0 || fill <= 0) return;
    float fw = std::fabs(quad.size.x), fh = std::fabs(quad.size.y);
    float left = std::round(quad.centre.x - fw * 0.5f), top = std::round(quad.centre.y - fh * 0.5f);
    float right = std::round(quad.centre.x - fw * 0.5f + fw * std::min(fill, 1.0f)), bottom = std::round(quad.centre.y + fh * 0.5f);
    // A thin rectangle can have both edges round to the same pixel, and is then left out.
    if (right <= left || bottom <= top) return;
    PixelRectF dst{left, top, right - left, bottom - top};
    list_.ops.push_back({nullptr, {}, dst, ToRgba8(colour), kFlipNone});
}
