#pragma once
// Puts each frame's drawing on screen as cheaply as it can be: not at all when the screen
// already shows it, only inside the rectangles that changed, or whole. The desktop and the
// web present through it, so they compare and count frames alike.
#include <vector>

#include "backends/shared/DrawList.h"

// How the frames so far reached the screen: painted whole, painted in parts (and how many
// pixels those parts held), or not at all because they showed what was shown.
struct PresentCounts {
    int whole = 0, parts = 0, unchanged = 0;
    long long partPixels = 0;
};

// Where a back end paints a frame and puts it on screen: all of it (no rectangles), or only
// inside the rectangles.
class FrameOutput {
public:
    virtual ~FrameOutput() = default;
    virtual void Paint(const DrawList& list, const std::vector<PixelRect>& only) = 0;
};

class FramePresenter {
public:
    // What a frame changed on screen: nothing, the whole output, or this many pixels. A back
    // end that cannot put parts on screen still presents the whole frame for a small change,
    // which stays a small change here.
    struct Presented {
        bool changed = false;
        bool whole = false;
        long long pixels = 0;
    };
    // partsPossible: the output keeps its pixels between frames, so a frame may paint and
    // present only what changed.
    Presented Present(const DrawList& list, FrameOutput& output, bool partsPossible = true);
    // The next frame is painted whole: the screen's pixels cannot be trusted (a window
    // exposed, resized or restored, a page shown again).
    void RepaintAll() { repaintAll_ = true; }
    // The screen shows this list, painted whole outside Present (a capture).
    void Showing(const DrawList& list);

    const DrawList& Shown() const { return shown_; }
    const PresentCounts& Counts() const { return counts_; }

private:
    bool repaintAll_ = true;
    DrawList shown_;
    PresentCounts counts_;
};
