#include <gtest/gtest.h>

#include <vector>

#include "backends/shared/ArtCache.h"
#include "backends/shared/FramePresenter.h"

namespace {
struct RecordedOutput : FrameOutput {
    void Paint(const DrawList&, const std::vector<PixelRect>& only) override { paints.push_back(only); }
    std::vector<std::vector<PixelRect>> paints;
};

DrawList Frame(float tileX) {
    DrawList list{400, 400, {}};
    list.ops.push_back({nullptr, {}, {0, 0, 400, 400}, {10, 10, 10, 255}, kFlipNone});
    list.ops.push_back({nullptr, {}, {tileX, 40, 20, 20}, {200, 0, 0, 255}, kFlipNone});
    return list;
}
}  // namespace

// The first frame, and any after RepaintAll, is painted whole; one that shows what is shown
// paints nothing; a small change paints only its part, unless the output cannot present parts,
// where it is painted whole yet still reported as the small change it is.
TEST(FramePresenter, PaintsWhatChangedAndCountsHowEachFrameReachedTheScreen) {
    FramePresenter presenter;
    RecordedOutput output;

    FramePresenter::Presented first = presenter.Present(Frame(40), output);
    EXPECT_TRUE(first.changed && first.whole);
    ASSERT_EQ(output.paints.size(), 1u);
    EXPECT_TRUE(output.paints[0].empty()) << "painted whole";

    EXPECT_FALSE(presenter.Present(Frame(40), output).changed);
    EXPECT_FALSE(presenter.Present(Frame(40.2f), output).changed) << "less than a pixel shows nothing new";
    EXPECT_EQ(output.paints.size(), 1u);

    FramePresenter::Presented moved = presenter.Present(Frame(80), output);
    EXPECT_TRUE(moved.changed);
    EXPECT_FALSE(moved.whole);
    ASSERT_EQ(output.paints.size(), 2u);
    ASSERT_FALSE(output.paints[1].empty());
    long long painted = 0;
    for (const PixelRect& r : output.paints[1]) {
        EXPECT_EQ(r.x % ArtCache::BackdropBlock(), 0) << "parts lie on the backdrop's blocks";
        painted += static_cast<long long>(r.w) * r.h;
    }
    EXPECT_EQ(moved.pixels, painted);
    EXPECT_LT(painted, 400LL * 400 / 4);

    FramePresenter::Presented wholeOnly = presenter.Present(Frame(120), output, false);
    EXPECT_TRUE(wholeOnly.changed);
    EXPECT_FALSE(wholeOnly.whole) << "a small change, though presented whole";
    EXPECT_TRUE(output.paints.back().empty());

    presenter.RepaintAll();
    EXPECT_TRUE(presenter.Present(Frame(120), output).whole);

    const PresentCounts& counts = presenter.Counts();
    EXPECT_EQ(counts.whole, 3);
    EXPECT_EQ(counts.parts, 1);
    EXPECT_EQ(counts.unchanged, 2);
    EXPECT_EQ(counts.partPixels, painted);
}
