// Ray casts, pointer routing to colliders and UI, the animated button, and tweens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/headless/HeadlessBackend.h"
#include "engine/Physics.h"
#include "engine/Scene.h"
#include "engine/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/UiImage.h"

namespace {
std::vector<std::string> g_events;

class PointerProbe : public Component {
public:
    void OnPointerPress(const PointerEvent& e) override { Note("press", e); }
    void OnPointerDrag(const PointerEvent& e) override { Note("drag", e); }
    void OnPointerRelease(const PointerEvent& e) override { Note("release", e); }

private:
    void Note(const char* what, const PointerEvent& e) {
        g_events.push_back(Object().name + " " + what + " " + std::to_string(static_cast<int>(e.screenPosition.x)));
    }
};

SceneObject& Box(Scene& scene, const std::string& name, Vec2 at, float size = 80) {
    SceneObject& object = scene.CreateObject(name);
    object.localPosition = {at.x, at.y, 0};
    object.Add<BoxCollider>().size = {size, size};
    object.Add<PointerProbe>();
    return object;
}

class InputTest : public ::testing::Test {
protected:
    InputTest() {
        g_events.clear();
        backend.engine().Scenes().Register("S", [](Scene&) {});
        backend.engine().Scenes().LoadNow("S");
        scene = backend.engine().Scenes().Active();
    }
    HeadlessBackend backend;
    Scene* scene = nullptr;
};
}  // namespace

TEST_F(InputTest, RayCastSkipsTheColliderItStartsInAndFindsTheNearest) {
    SceneObject& centre = Box(*scene, "centre", {0, 0});
    Box(*scene, "right", {100, 0});
    Box(*scene, "far right", {200, 0});
    Box(*scene, "diagonal", {100, 100});
    Box(*scene, "up", {0, 100});
    struct Case {
        Vec2 direction;
        const char* expected;
    };
    for (Case c : {Case{{1, 0}, "right"}, Case{{1, 1}, "diagonal"}, Case{{0, 1}, "up"}, Case{{-1, 0}, nullptr},
                   Case{{0, -1}, nullptr}}) {
        BoxCollider* hit = Physics::RayCast(centre.WorldPosition().XY(), c.direction);
        if (!c.expected) {
            EXPECT_EQ(hit, nullptr);
        } else {
            ASSERT_NE(hit, nullptr);
            EXPECT_EQ(hit->Object().name, c.expected);
        }
    }
    centre.SetActive(false);
    EXPECT_EQ(Physics::RayCast({-200, 0}, {1, 0})->Object().name, "right") << "inactive colliders are not hit";
}

TEST_F(InputTest, PressDragAndReleaseGoToThePressedObjectWhereverThePointerMoves) {
    Box(*scene, "a", {0, 0});
    Box(*scene, "b", {100, 0});
    Vec2 centre{640, 960};
    backend.PointerDown(centre);
    backend.Frame();
    backend.PointerMove(centre + Vec2{100, 0});  // over b now
    backend.Frame();
    backend.Frame();
    backend.PointerUp(centre + Vec2{150, 0});
    backend.Frame();
    backend.Frame();
    EXPECT_EQ(g_events, (std::vector<std::string>{"a press 640", "a drag 740", "a drag 740", "a release 790"}));
}

TEST_F(InputTest, UiButtonTakesThePressBeforeTheWorldAndAnimatedButtonFiresLaterOnce) {
    Box(*scene, "under", {0, 0});
    SceneObject& canvas = scene->CreateObject("canvas");
    canvas.Add<Canvas>();
    SceneObject& buttonObject = scene->CreateObject("button", &canvas);
    buttonObject.Add<LayoutRect>().size = {200, 100};
    auto& button = buttonObject.Add<AnimatedButton>();
    int clicks = 0;
    std::uint64_t clickedAt = 0;
    button.onClick.Add([&] {
        ++clicks;
        clickedAt = backend.engine().FrameCount();
    });

    backend.Tap(buttonObject);  // the release lands on the last frame of the tap
    std::uint64_t releasedAt = backend.engine().FrameCount();
    EXPECT_EQ(button.LastTrigger(), "Pressed");
    backend.Tap(buttonObject);  // blocked
    backend.RunFor(1.0);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(clickedAt, releasedAt + 6) << "0.1 s at 60 frames per second";
    EXPECT_FALSE(button.IsBlocked());
    backend.Tap(buttonObject);
    backend.RunFor(0.2);
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(g_events.empty()) << "the collider under the button got nothing";

    SceneObject& modal = scene->CreateObject("modal", &canvas);
    modal.Add<LayoutRect>().size = {2000, 2000};
    modal.Add<UiImage>().blocksPointer = true;
    backend.Tap(buttonObject);
    backend.RunFor(1.0);
    EXPECT_EQ(clicks, 2) << "a blocking panel over the button swallows the press";
}

TEST(Tween, InBackOvershootsBackwardsThenLandsExactlyAndCompletesOnce) {
    HeadlessBackend backend;
    backend.engine().Scenes().Register("S", [](Scene&) {});
    backend.engine().Scenes().LoadNow("S");
    Scene& scene = *backend.engine().Scenes().Active();
    SceneObject& parent = scene.CreateObject("parent");
    parent.localScale = {1.4f, 1.4f, 1};
    parent.localPosition = {13.3f, -7.1f, 0};
    SceneObject& mover = scene.CreateObject("mover", &parent);
    int completions = 0;
    Vec3 target{321.7f, 760.3f, 0};
    backend.engine().Tweens().MoveTo(mover, target, 0.5f, Ease::InBack, [&] { ++completions; });
    backend.Frame();
    EXPECT_LT(mover.WorldPosition().x, parent.WorldPosition().x) << "backs away first";
    backend.RunFor(1.0);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ((mover.WorldPosition() - target).SquaredLength(), 0.0f);
    EXPECT_FLOAT_EQ(EaseValue(Ease::InBack, 0), 0);
    EXPECT_FLOAT_EQ(EaseValue(Ease::InBack, 1), 1);
}

TEST_F(InputTest, LosingFocusEndsAHeldPressSoTheNextOneIsTaken) {
    Box(*scene, "a", {0, 0});
    Vec2 centre{640, 960};
    backend.PointerDown(centre);
    backend.Frame();
    backend.Focus(false);
    backend.Frame();
    backend.Focus(true);
    backend.PointerDown(centre + Vec2{10, 0});
    backend.Frame();
    EXPECT_EQ(g_events, (std::vector<std::string>{"a press 640", "a release 640", "a press 650"}));
}
