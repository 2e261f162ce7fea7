// Highlights fly from cleared tiles to the timer bar's centre; the marker there shows from
// the first arrival until 0.5 s after the last.
#include <gtest/gtest.h>

#include <map>

#include "board/BoardGame.h"

namespace {
// Watches the marker frame by frame: when it was first shown and last hidden, and how often
// it went from hidden to shown.
struct MarkerWatch {
    std::uint64_t shownAt = 0, hiddenAt = 0;
    int showings = 0;
    bool wasShown = false;
    // Call this once per frame: a change is seen only by comparing with the previous look, so a
    // showing that starts and ends between two looks is missed.
    void Look(const BoardGame& game) {
        const bool shown = game.Marker()->IsActiveSelf();
        const std::uint64_t frame = game.backend.engine().FrameCount();
        // The increment runs only on a change from hidden to shown, and only the first such change
        // sets shownAt. hiddenAt below is overwritten at every hiding, so it ends up holding the
        // last one.
        if (shown && !wasShown && ++showings == 1) shownAt = frame;
        if (!shown && wasShown) hiddenAt = frame;
        wasShown = shown;
    }
};

double SecondsOf(const BoardGame& game, std::uint64_t frames) { return static_cast<double>(frames) * game.backend.FrameTime(); }
}  // namespace

TEST(TileEffect, ClearedTilesSendOneFlightEachAndTheMarkerHidesHalfASecondAfterTheLast) {
    BoardGame game(5, 5);
    boardtext::Set(*game.board, {"FDADC", "FAECA", "ECFDD", "CFAEA", "AABBF"});
    const Vec3 target = game.Marker()->WorldPosition();
    game.SwipeTowards(2, 0, 0, 1);  // AAA in row 0

    // The swipe brings the A from (2, 1) down to (2, 0), turning AABBF into AAABF, so the first
    // three tiles of the row clear and (3, 0), a B, does not.
    std::vector<EffectTile*> effects = {game.EffectAt(0, 0), game.EffectAt(1, 0), game.EffectAt(2, 0)};
    const Color visible = effects[0]->originColor;
    // The clear comes after a short pause, so the start of the flight is taken from the frame in
    // which the first highlight becomes visible.
    ASSERT_TRUE(game.backend.RunUntil([&] { return effects[0]->Object().Find<SpriteRenderer>()->color == visible; }, 1));
    const std::uint64_t startedAt = game.backend.engine().FrameCount();
    for (EffectTile* e : effects) EXPECT_EQ(e->Object().Find<SpriteRenderer>()->color, visible) << "shown over its tile";
    EXPECT_EQ(game.EffectAt(3, 0)->Object().Find<SpriteRenderer>()->color, Colors::Clear) << "only cleared tiles fly";

    std::map<EffectTile*, std::uint64_t> reached, home;
    MarkerWatch marker;
    ASSERT_TRUE(game.backend.RunUntil(
        [&] {
            marker.Look(game);
            for (EffectTile* e : effects) {
                const bool hidden = e->Object().Find<SpriteRenderer>()->color == Colors::Clear;
                // A squared distance below 1e-6 means within 0.001 units of the marker. The
                // contains check keeps the first frame of arrival.
                if (!reached.contains(e) && (e->Object().WorldPosition() - target).SquaredLength() < 1e-6f)
                    reached[e] = game.backend.engine().FrameCount();
                // An effect also sits hidden at home before it flies, so being home counts only
                // once its arrival has been recorded.
                if (reached.contains(e) && !home.contains(e) && hidden && e->Object().localPosition == e->originPos)
                    home[e] = game.backend.engine().FrameCount();
            }
            // The marker starts out hidden, so the wait may end only after at least one showing
            // has been seen.
            return marker.showings > 0 && !marker.wasShown;
        },
        5));

    // Both sizes are asserted before the loop below, since operator[] on a map would insert a
    // frame number of 0 for a missing effect.
    ASSERT_EQ(reached.size(), 3u);
    ASSERT_EQ(home.size(), 3u) << "each vanishes at the target and waits at home, hidden";
    std::uint64_t lastArrival = 0;
    for (EffectTile* e : effects) {
        // Start and arrival are each seen only at whole frames, hence the tolerance of two frames.
        EXPECT_NEAR(SecondsOf(game, reached[e] - startedAt), 0.5, 2 * game.backend.FrameTime()) << "a half-second flight";
        EXPECT_EQ(home[e], reached[e] + 1);
        EXPECT_EQ(e->Object().localScale, e->originScale);
        lastArrival = std::max(lastArrival, reached[e]);
    }
    EXPECT_EQ(marker.showings, 1) << "three arrivals, one showing";
    // The marker must not wait for the last highlight; it may appear with the first.
    EXPECT_LE(marker.shownAt, lastArrival);
    EXPECT_NEAR(SecondsOf(game, marker.hiddenAt - lastArrival), 0.5, 2 * game.backend.FrameTime());
}

TEST(TileEffect, ArrivalsThreeTenthsApartKeepTheMarkerShownWithoutAGap) {
    struct Case {
        const char* name;
        int secondX;  // the tile whose effect starts 0.3 s after the first
    };
    // With secondX = 0 both pointers name the same effect, so the second start interrupts its own
    // flight. The marker is still expected 0.5 s after the first start in both cases.
    for (const Case& c : {Case{"two effects", 1}, Case{"one effect started again mid-flight", 0}}) {
        SCOPED_TRACE(c.name);
        BoardGame game(5, 5);
        EffectTile* first = game.EffectAt(0, 0);
        EffectTile* second = game.EffectAt(c.secondX, 0);

        const std::uint64_t start = game.backend.engine().FrameCount();
        first->StartEffect();
        // The small allowance absorbs rounding in frames times frame time, which could otherwise
        // push the second start one frame late.
        game.backend.RunUntil([&] { return SecondsOf(game, game.backend.engine().FrameCount() - start) >= 0.3 - 1e-9; }, 1);
        second->StartEffect();
        // Checked before another frame runs, so the return to home has to happen within
        // StartEffect itself.
        EXPECT_EQ(second->Object().localPosition, second->originPos) << "a new flight starts from home";

        MarkerWatch marker;
        ASSERT_TRUE(game.backend.RunUntil(
            [&] {
                marker.Look(game);
                return marker.showings > 0 && !marker.wasShown;
            },
            5));
        EXPECT_EQ(marker.showings, 1);
        // First arrival at 0.5 s, second at 0.8 s, hidden 0.5 s after that.
        EXPECT_NEAR(SecondsOf(game, marker.shownAt - start), 0.5, 2 * game.backend.FrameTime());
        // Counted from the first arrival alone, the hiding would fall at 0.5 + 0.5 = 1.0 s. The
        // arrival at 0.8 s has to move it to 0.8 + 0.5 = 1.3 s.
        EXPECT_NEAR(SecondsOf(game, marker.hiddenAt - start), 1.3, 2 * game.backend.FrameTime());
        EXPECT_EQ(second->Object().Find<SpriteRenderer>()->color, Colors::Clear);
        EXPECT_EQ(second->Object().localPosition, second->originPos);
    }
}
