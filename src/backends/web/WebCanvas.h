#pragma once
// The page's <canvas>: our pictures kept as images on the page, and a frame's drawing put on
// the canvas, whole or only inside the rectangles that changed (a 2D canvas keeps its
// pixels from frame to frame).
#include <cstdint>
#include <vector>

#include "backends/shared/ArtCache.h"
#include "backends/shared/DrawList.h"
#include "backends/shared/FramePresenter.h"
#include "backends/web/WebText.h"

class WebCanvas : public PictureUploader, public GlyphPictures, public FrameOutput {
public:
    void* Upload(const Picture& picture, bool opaque) override;
    void Release(void* picture) override;
    // Straight-alpha RGBA bytes, rows top to bottom; `smooth` for a picture drawn scaled
    // that should be smoothed (else its pixels show as blocks).
    void* UploadBytes(const std::uint8_t* rgba, int width, int height, bool smooth) override;
    void* Compose(const std::vector<TextPiece>& pieces, int width, int height) override;

    // Sizes the canvas's pixels (the page sizes it on screen).
    static void SetSize(int width, int height);
    // Paints a drawing: all of it (no rectangles), or only inside the rectangles.
    void Paint(const DrawList& list, const std::vector<PixelRect>& only) override;

    // Each operation goes to the page as this many numbers: picture, source x y w h, target
    // x y w h (whole output pixels), colour r g b a, mirroring.
    static constexpr int kOpFloats = 14;
    static void PackOps(const DrawList& list, std::vector<float>& out);

private:
    std::vector<float> ops_;  // kept from frame to frame
    std::vector<int> rects_;
    std::vector<int> pieces_;
};
