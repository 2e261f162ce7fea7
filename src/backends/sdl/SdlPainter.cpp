/*
 * Paints a draw list with the renderer, either whole or once for each given rectangle with SDL's
 * clip set to it. PaintOps reads the clip back from the renderer, so Paint must set or clear it
 * before every pass. A pass lays the background first and then the operations in list order, later
 * ones over earlier ones.
 */
#include "backends/sdl/SdlPainter.h"

void SdlPainter::Paint(const DrawList& list, const std::vector<PixelRect>& only) {
    if (only.empty()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        PaintOps(list);
        return;
    }
    // Each part starts again from the background, so where parts overlap nothing is blended twice.
    for (const PixelRect& part : only) {
        SDL_Rect rect = ToSdl(part);
        SDL_RenderSetClipRect(renderer_, &rect);
        PaintOps(list);
    }
    // The clip stays with the renderer, and left set it would confine whatever is drawn next.
    SDL_RenderSetClipRect(renderer_, nullptr);
}

void SdlPainter::PaintOps(const DrawList& list) {
    SDL_Rect clip;
    SDL_RenderGetClipRect(renderer_, &clip);
    bool clipped = SDL_RenderIsClipEnabled(renderer_) == SDL_TRUE;
    SDL_SetRenderDrawColor(renderer_, 20, 16, 48, 255);
    if (clipped) {
        // Clearing ignores the clip rectangle; a filled rectangle keeps to it.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_RenderFillRect(renderer_, &clip);
    } else {
        SDL_RenderClear(renderer_);
    }
    // This mode governs plain fills, which may be translucent; textures carry their own.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    for (const DrawOp& op : list.ops) {
        if (clipped) {
            SDL_Rect bounds = ToSdl(op.Bounds());
            if (!SDL_HasIntersection(&bounds, &clip)) continue;
        }
        if (!op.texture) {
            SDL_SetRenderDrawColor(renderer_, op.colour.r, op.colour.g, op.colour.b, op.colour.a);
            SDL_Rect target = ToSdl(op.Pixels());
            SDL_RenderFillRect(renderer_, &target);
            continue;
        }
        SDL_Texture* texture = ToSdlTexture(op.texture);
        SDL_Rect source = ToSdl(op.source);
        // Painted on the whole pixels that frames are compared by.
        SDL_Rect target = ToSdl(op.Pixels());
        // Tint and alpha stay on the texture, so they are set for every operation: otherwise an
        // alpha of 128 would carry over to the picture's next use.
        SDL_SetTextureColorMod(texture, op.colour.r, op.colour.g, op.colour.b);
        SDL_SetTextureAlphaMod(texture, op.colour.a);
        // Our mirroring bits are SDL's own.
        if (op.flip == kFlipNone)
            SDL_RenderCopy(renderer_, texture, &source, &target);
        else
            SDL_RenderCopyEx(renderer_, texture, &source, &target, 0, nullptr, static_cast<SDL_RendererFlip>(op.flip));
    }
}
