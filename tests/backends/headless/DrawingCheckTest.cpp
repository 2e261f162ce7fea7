// The check of what a frame would paint finds each kind of fault a painted frame would show:
// a picture nobody keeps, a rectangle with no place or none on screen, and what a freed
// object or an old text showed.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "backends/headless/DrawingCheck.h"
#include "backends/headless/HeadlessBackend.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each test starts from a small scene already drawn once: a sprite outside the canvas, and an
// image and a text label inside it. Tests take a drawing, change it or the scene, and hand both to
// the checker.
class DrawingCheckTest : public ::testing::Test {
protected:
    // The objects are made before the single frame at the end, so the first drawing a test asks
    // for already holds them. The scene's own builder is empty, which leaves these objects as its
    // whole content.
    DrawingCheckTest() {
        backend.engine().Scenes().Register("S", [](Scene&) {});
        backend.engine().Scenes().LoadNow("S");
        scene = backend.engine().Scenes().Active();
        ball = &scene->CreateObject("ball");
        ball->Add<SpriteRenderer>().sprite = Sprite::Named("check_ball");
        SceneObject& canvas = scene->CreateObject("canvas");
        canvas.Add<Canvas>();
        SceneObject& panel = scene->CreateObject("panel", &canvas);
        panel.Add<LayoutRect>().size = {300, 120};
        panel.Add<UiImage>().sprite = Sprite::Named("check_panel");
        SceneObject& caption = scene->CreateObject("caption", &canvas);
        caption.Add<LayoutRect>().size = {300, 120};
        label = &caption.Add<TextLabel>();
        label->text = "Hello";
        backend.Frame();
    }
    // Compares the given drawing with the scene as it is now, so a drawing kept from before a
    // change can be held against what followed. No value means no fault was found.
    std::optional<std::string> Check(const DrawList& drawing) {
        return check.Check(drawing, backend.engine().Scenes().Active(),
                           [this](const void* picture) { return backend.DrawnName(picture); });
    }
    // Finds an operation by the name the back end gives its picture. A missing name fails the test
    // but still returns 0, so the caller goes on with the first operation.
    std::size_t IndexOf(const DrawList& drawing, const std::string& name) {
        for (std::size_t i = 0; i < drawing.ops.size(); ++i)
            if (backend.DrawnName(drawing.ops[i].texture) == name) return i;
        ADD_FAILURE() << name << " is not drawn";
        return 0;
    }

    HeadlessBackend backend;
    DrawingCheck check;
    Scene* scene = nullptr;
    // Points into the scene without owning anything, and must not be used once a test has
    // destroyed the object.
    SceneObject* ball = nullptr;
    TextLabel* label = nullptr;
};

::testing::AssertionResult Reports(const std::optional<std::string>& found, const std::string& fault) {
    // Looks for the fault as a part of the report, so a case needs to give only the words that
    // tell its fault from the others.
    if (found && found->find(fault) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected \"" << fault << "\", got \"" << found.value_or("nothing") << "\"";
}
}  // namespace

TEST_F(DrawingCheckTest, ADrawingOfTheSceneAsItStandsPassesAndEachBrokenRectangleOrPictureIsReported) {
    // A copy, since every case below starts from this same unspoilt list.
    const DrawList drawing = backend.Drawing();
    // The untouched drawing has to pass first; otherwise a report in the loop could come from
    // something other than the spoiling.
    ASSERT_EQ(Check(drawing), std::nullopt);
    std::size_t ball_at = IndexOf(drawing, "sprite check_ball");

    struct Case {
        const char* fault;
        // Changes one operation in place. The list is passed as well because the off-screen case
        // needs the screen's width: on a screen 320 wide, x becomes 330. Upwards, a height of 40
        // gives y = -41, so the lower edge ends at -1.
        void (*spoil)(DrawOp&, const DrawList&);
    };
    const Case cases[] = {
        {"has no finite place", [](DrawOp& op, const DrawList&) { op.target.x = kNaN; }},
        {"has no finite place", [](DrawOp& op, const DrawList&) { op.target.h = std::numeric_limits<float>::infinity(); }},
        {"covers nothing", [](DrawOp& op, const DrawList&) { op.target.w = 0; }},
        {"lies off the screen", [](DrawOp& op, const DrawList& list) { op.target.x = static_cast<float>(list.width + 10); }},
        {"lies off the screen", [](DrawOp& op, const DrawList&) { op.target.y = -op.target.h - 1; }},
        {"not a picture the back end keeps", [](DrawOp& op, const DrawList&) { op.texture = &op; }},
    };
    for (const Case& c : cases) {
        DrawList spoilt = drawing;
        c.spoil(spoilt.ops[ball_at], spoilt);
        EXPECT_TRUE(Reports(Check(spoilt), c.fault));
    }
}

TEST_F(DrawingCheckTest, WhatAFreedObjectOrAnOldTextShowedIsReportedInTheSceneThatFollows) {
    // Copied before the ball is destroyed, so it still holds the ball's operation when the scene
    // no longer has the ball.
    const DrawList before = backend.Drawing();
    scene->Destroy(*ball);
    backend.Frame();
    EXPECT_TRUE(Reports(Check(before), "sprite check_ball) is shown by no object in the scene"));
    EXPECT_EQ(Check(backend.Drawing()), std::nullopt) << "the freed ball is no longer drawn";

    // Taken after the ball is gone, so the old text is the one thing in it that the next scene
    // state contradicts.
    const DrawList greeting = backend.Drawing();
    label->text = "Goodbye";
    backend.Frame();
    EXPECT_TRUE(Reports(Check(greeting), "text Hello) is the text of no label in the scene"));
    EXPECT_EQ(Check(backend.Drawing()), std::nullopt);
}
