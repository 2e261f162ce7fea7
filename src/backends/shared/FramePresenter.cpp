/*
 * Compares each frame's draw list with the last one shown, has the output paint the difference,
 * then keeps the new list as the basis for the next comparison.
 */
#include "backends/shared/FramePresenter.h"

#include "backends/shared/ArtCache.h"

FramePresenter::Presented FramePresenter::Present(const DrawList& list, FrameOutput& output, bool partsPossible) {
    bool whole = repaintAll_;
    std::vector<PixelRect> rects = whole ? std::vector<PixelRect>{} : ChangedRects(shown_, list, ArtCache::BackdropBlock());
    if (!whole && rects.empty()) {
        ++counts_.unchanged;
        return {};
    }
    if (rects.size() == 1 && rects[0].w == list.width && rects[0].h == list.height) whole = true;
    long long pixels = 0;
    for (const PixelRect& r : rects) pixels += static_cast<long long>(r.w) * r.h;
    if (whole || !partsPossible) {
        ++counts_.whole;
        output.Paint(list, {});
    } else {
        ++counts_.parts;
        counts_.partPixels += pixels;
        output.Paint(list, rects);
    }
    // Recorded only after Paint returns: if it throws, the old list and a pending full repaint
    // still stand for the next frame.
    shown_ = list;
    repaintAll_ = false;
    if (whole) return {true, true, static_cast<long long>(list.width) * list.height};
    return {true, false, pixels};
}

void FramePresenter::Showing(const DrawList& list) {
    shown_ = list;
    repaintAll_ = false;
}
