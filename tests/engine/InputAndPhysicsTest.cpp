// Ray casts, pointer routing to colliders, focus, and tweens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/PointerWorld.h"
#include "engine/Tween.h"

namespace {
using InputTest = PointerWorld;
}  // namespace

TEST_F(InputTest, RayCastSkipsTheColliderItStartsInAndFindsTheNearest) {
    SceneObject& centre = Box("centre", {0, 0});
    Box("right", {100, 0});
    Box("far right", {200, 0});
    Box("diagonal", {100, 100});
    Box("up", {0, 100});
    struct Case {
        Vec2 direction;
        const char* expected;
    };
    for (Case c : {Case{{1, 0}, "right"}, Case{{1, 1}, "diagonal"}, Case{{0, 1}, "up"}, Case{{-1, 0}, nullptr},
                   Case{{0, -1}, nullptr}}) {
        // The ray starts inside the centre box. To the left there is nothing else, so a null
        // result there also shows that this box is not reported.
        BoxCollider* hit = Physics::RayCast(centre.WorldPosition().XY(), c.direction);
        if (!c.expected) {
            EXPECT_EQ(hit, nullptr);
        } else {
            ASSERT_NE(hit, nullptr);
            EXPECT_EQ(hit->Object().name, c.expected);
        }
    }
    centre.SetActive(false);
    // The ray passes x = 0 before x = 100, so it would meet the centre box first if that were
    // still active.
    EXPECT_EQ(Physics::RayCast({-200, 0}, {1, 0})->Object().name, "right") << "inactive colliders are not hit";
}

TEST_F(InputTest, PressDragAndReleaseGoToThePressedObjectWhereverThePointerMoves) {
    Box("a", {0, 0});
    Box("b", {100, 0});
    Vec2 centre{640, 960};
    // This screen point lies over the world origin, where box a stands; 100 to the right is over
    // b.
    backend.PointerDown(centre);
    backend.Frame();
    backend.PointerMove(centre + Vec2{100, 0});  // over b now
    backend.Frame();
    // The pointer has not moved since the last frame, yet the held press reports another drag at
    // 740.
    backend.Frame();
    backend.PointerUp(centre + Vec2{150, 0});
    backend.Frame();
    backend.Frame();
    EXPECT_EQ(events, (std::vector<std::string>{"a press 640", "a drag 740", "a drag 740", "a release 790"}));
}

TEST(Tween, InBackOvershootsBackwardsThenLandsExactlyAndCompletesOnce) {
    HeadlessBackend backend;
    backend.engine().Scenes().Register("S", [](Scene&) {});
    backend.engine().Scenes().LoadNow("S");
    Scene& scene = *backend.engine().Scenes().Active();
    SceneObject& parent = scene.CreateObject("parent");
    // An uneven scale and offset make the local position a rounded quotient: x is (321.7 - 13.3) /
    // 1.4. The landing must still be exact in world space, which the comparison with 0 below
    // demands.
    parent.localScale = {1.4f, 1.4f, 1};
    parent.localPosition = {13.3f, -7.1f, 0};
    SceneObject& mover = scene.CreateObject("mover", &parent);
    int completions = 0;
    Vec3 target{321.7f, 760.3f, 0};
    backend.engine().Tweens().MoveTo(mover, target, 0.5f, Ease::InBack, [&] { ++completions; });
    backend.Frame();
    // The mover starts at its parent's position and the target lies to the right, so a smaller x
    // means it went backwards.
    EXPECT_LT(mover.WorldPosition().x, parent.WorldPosition().x) << "backs away first";
    // Runs well past the 0.5 s of the tween, so a second completion would be counted.
    backend.RunFor(1.0);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ((mover.WorldPosition() - target).SquaredLength(), 0.0f);
    EXPECT_FLOAT_EQ(EaseValue(Ease::InBack, 0), 0);
    EXPECT_FLOAT_EQ(EaseValue(Ease::InBack, 1), 1);
}

TEST_F(InputTest, LosingFocusEndsAHeldPressSoTheNextOneIsTaken) {
    Box("a", {0, 0});
    Vec2 centre{640, 960};
    backend.PointerDown(centre);
    backend.Frame();
    // No pointer-up is ever sent; the release at 640 in the expected events comes from the loss of
    // focus alone.
    backend.Focus(false);
    backend.Frame();
    backend.Focus(true);
    backend.PointerDown(centre + Vec2{10, 0});
    backend.Frame();
    EXPECT_EQ(events, (std::vector<std::string>{"a press 640", "a release 640", "a press 650"}));
}
