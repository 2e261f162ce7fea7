#pragma once
// What the scene's drawing asks of a back end: its pictures of the game's art and its lines
// of text, each as something the back end alone knows how to paint.
#include <string>
#include <vector>

#include "backends/shared/DrawList.h"
#include "engine/Math.h"
#include "engine/ui/TextLabel.h"

struct BackdropPicture {
    void* texture = nullptr;  // null when the back end could not make one
    int width = 0, height = 0;
};

// A picture and the size it was painted at.
struct SizedPicture {
    void* texture = nullptr;
    int width = 0, height = 0;
};

class PictureSource {
public:
    virtual ~PictureSource() = default;
    // The sprite's picture painted at this size (null only when the back end refuses one);
    // captioned for an image that carries its own text label.
    virtual void* Sprite(const std::string& name, int width, int height, bool captioned) = 0;
    // The picture to draw at this size: painted at it, or, where a back end would rather not
    // paint one more size this frame (a picture growing or shrinking), one of its pictures
    // at another size, to be drawn scaled.
    virtual SizedPicture SpriteToDraw(const std::string& name, int width, int height, bool captioned) {
        return {Sprite(name, width, height, captioned), width, height};
    }
    // The full-screen backdrop for an output of this size, at its own (smaller) size.
    virtual BackdropPicture Backdrop(int width, int height) = 0;
};

struct TextPlacement {
    Vec2 anchor;  // output pixels, y down: the line's vertical centre
    TextLabel::Align align;
    float maxWidth = 0;  // pixels; a longer text is drawn smaller to fit (0: no limit)
};

class TextSource {
public:
    virtual ~TextSource() = default;
    // Adds the line's drawing (a soft shadow under light text, then the text) to `out`.
    virtual void Draw(const std::string& text, float pixelSize, Color colour, const TextPlacement& where,
                      std::vector<DrawOp>& out) = 0;
};
