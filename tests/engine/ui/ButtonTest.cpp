// The UI's buttons: in front of the world's colliders, the animated button's delayed click,
// and a blocking panel over them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/PointerWorld.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/UiImage.h"

namespace {
using ButtonTest = PointerWorld;
}  // namespace

TEST_F(ButtonTest, UiButtonTakesThePressBeforeTheWorldAndAnimatedButtonFiresLaterOnce) {
    Box("under", {0, 0});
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
    EXPECT_TRUE(events.empty()) << "the collider under the button got nothing";

    SceneObject& modal = scene->CreateObject("modal", &canvas);
    modal.Add<LayoutRect>().size = {2000, 2000};
    modal.Add<UiImage>().blocksPointer = true;
    backend.Tap(buttonObject);
    backend.RunFor(1.0);
    EXPECT_EQ(clicks, 2) << "a blocking panel over the button swallows the press";
}

// A small picture's target is the canvas's least target, for a button made at any time and
// as the least target changes; a tap anywhere on it clicks, not only on the picture.
TEST_F(ButtonTest, ATapOnTheCanvasesLeastTargetBeyondASmallPictureClicks) {
    SceneObject& canvas = scene->CreateObject("canvas");
    canvas.Add<Canvas>();
    auto& scaler = canvas.Add<CanvasScaler>();
    scaler.referenceResolution = {backend.engine().ScreenWidth() * 1.0f, backend.engine().ScreenHeight() * 1.0f};
    SceneObject& buttonObject = scene->CreateObject("button", &canvas);
    buttonObject.Add<LayoutRect>().size = {40, 40};
    int clicks = 0;
    buttonObject.Add<Button>().onClick.Add([&] { ++clicks; });
    const Vec2 centre = backend.ScreenPointOfUiObject(buttonObject);
    auto tapAt = [&](float dx) {
        backend.PointerDown(centre + Vec2{dx, 0});
        backend.Frame();
        backend.PointerUp(centre + Vec2{dx, 0});
        backend.Frame();
    };

    tapAt(60);
    EXPECT_EQ(clicks, 0) << "no least target yet: only the picture takes a press";
    scaler.minimumHitSize = 140;
    tapAt(60);
    EXPECT_EQ(clicks, 1) << "inside the least target, outside the picture";
    tapAt(75);
    EXPECT_EQ(clicks, 1) << "beyond it";
    scaler.minimumHitSize = 180;
    tapAt(75);
    EXPECT_EQ(clicks, 2) << "the target follows the canvas's least size";
}

// Small buttons closer than their least targets (a column of rows, each with its own): a
// press on a picture goes to that button, though a later one's grown target covers it too,
// and a press between them to the nearer.
TEST_F(ButtonTest, WhereGrownTargetsOverlapAPressGoesToThePictureItIsOnElseTheNearerButton) {
    SceneObject& canvas = scene->CreateObject("canvas");
    canvas.Add<Canvas>();
    auto& scaler = canvas.Add<CanvasScaler>();
    scaler.referenceResolution = {backend.engine().ScreenWidth() * 1.0f, backend.engine().ScreenHeight() * 1.0f};
    scaler.minimumHitSize = 140;
    std::vector<std::string> clicked;
    auto row = [&](const std::string& name, float y) -> SceneObject& {
        SceneObject& object = scene->CreateObject(name, &canvas);
        object.localPosition = {0, y, 0};
        object.Add<LayoutRect>().size = {40, 40};
        object.Add<Button>().onClick.Add([&clicked, name] { clicked.push_back(name); });
        return object;
    };
    SceneObject& upper = row("upper", 30);
    row("lower", -30);
    const Vec2 upperCentre = backend.ScreenPointOfUiObject(upper);
    const float down = backend.engine().CanvasToScreen({0, -1}).y < backend.engine().CanvasToScreen({0, 0}).y ? 1.0f : -1.0f;
    struct Case {
        float below;  // canvas units under the upper button's centre
        const char* expected;
    };
    // The pictures are 40 high, 60 apart; each target is 140 high.
    for (Case c : {Case{15, "upper"}, Case{25, "upper"}, Case{35, "lower"}, Case{-50, "upper"}, Case{105, "lower"}}) {
        clicked.clear();
        const Vec2 at = upperCentre - Vec2{0, down * c.below};
        backend.PointerDown(at);
        backend.Frame();
        backend.PointerUp(at);
        backend.Frame();
        ASSERT_EQ(clicked.size(), 1u) << c.below;
        EXPECT_EQ(clicked[0], c.expected) << c.below << " under the upper centre";
    }
}
