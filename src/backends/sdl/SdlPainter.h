#pragma once
// Paints a frame's drawing with an SDL renderer: the draw list's plain types become SDL's
// here, and its pictures are the textures that ArtCache and TextDrawer made.
#include <SDL.h>

#include <vector>

#include "backends/shared/DrawList.h"

inline SDL_Rect ToSdl(const PixelRect& r) { return {r.x, r.y, r.w, r.h}; }
inline SDL_FRect ToSdl(const PixelRectF& r) { return {r.x, r.y, r.w, r.h}; }
inline SDL_Texture* ToSdlTexture(void* picture) { return static_cast<SDL_Texture*>(picture); }

class SdlPainter {
public:
    explicit SdlPainter(SDL_Renderer* renderer) : renderer_(renderer) {}
    // Paints a drawing: all of it (no rectangles), or only inside the rectangles.
    void Paint(const DrawList& list, const std::vector<PixelRect>& only = {});

private:
    void PaintOps(const DrawList& list);

    SDL_Renderer* renderer_;
};
