// The UI's buttons: in front of the world's colliders, the animated button's delayed click,
// and a blocking panel over them.
#include <gtest/gtest.h>

#include <cstdint>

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
