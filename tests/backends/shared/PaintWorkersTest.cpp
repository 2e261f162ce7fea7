// Sharing a picture's rows among threads: every row is painted exactly once, whatever the
// size, and a big picture really is shared.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "backends/shared/PaintWorkers.h"

namespace {
struct Case {
    int rows;
    int rowPixels;
};

class PaintWorkersRows : public testing::TestWithParam<Case> {};

TEST_P(PaintWorkersRows, EveryRowIsPaintedOnce) {
    const Case c = GetParam();
    std::vector<std::atomic<int>> painted(static_cast<std::size_t>(std::max(c.rows, 0)));
    paint_workers::ForRows(c.rows, c.rowPixels, [&](int first, int end) {
        ASSERT_LE(0, first);
        ASSERT_LE(first, end);
        ASSERT_LE(end, c.rows);
        for (int y = first; y < end; ++y) ++painted[static_cast<std::size_t>(y)];
    });
    for (int y = 0; y < c.rows; ++y) EXPECT_EQ(painted[static_cast<std::size_t>(y)], 1) << "row " << y;
}

INSTANTIATE_TEST_SUITE_P(Sizes, PaintWorkersRows,
                         testing::Values(Case{0, 100}, Case{1, 100000}, Case{2, 40}, Case{7, 4000}, Case{960, 540},
                                         Case{5, 1}, Case{4096, 4096}));

TEST(PaintWorkers, ABigPictureIsSharedOut) {
    if (paint_workers::Threads() < 2) GTEST_SKIP() << "one core: everything is painted on the caller";
    std::mutex lock;
    std::set<std::thread::id> painters;
    // Each band waits a little, so that one thread cannot take them all before the others wake.
    paint_workers::ForRows(600, 600, [&](int, int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::lock_guard<std::mutex> hold(lock);
        painters.insert(std::this_thread::get_id());
    });
    EXPECT_GT(painters.size(), 1u);
}

TEST(PaintWorkers, ABandThatThrowsReachesTheCallerAndTheNextPictureIsPainted) {
    // Every band, then only the last: on the caller and on the workers.
    for (bool every : {true, false}) {
        EXPECT_THROW(paint_workers::ForRows(600, 600,
                                            [&](int, int end) {
                                                if (every || end == 600) throw std::runtime_error("no memory");
                                            }),
                     std::runtime_error);
        std::atomic<int> rows{0};
        paint_workers::ForRows(600, 600, [&](int first, int end) { rows += end - first; });
        EXPECT_EQ(rows, 600) << "the workers are free for the next picture";
    }
}
}  // namespace
