// The two pictures of a switch button.
#include <gtest/gtest.h>

#include "backends/headless/HeadlessBackend.h"
#include "engine/Scene.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/UiImage.h"
#include "shell/SpriteSwapper.h"

namespace {
// Puts one button in a scene of its own and calls its swapper directly, reading the image's sprite
// straight after each call without running a frame. The constructor loads the scene at once and
// then looks up the swapper and the image, both of which belong to the scene held by the backend,
// so they are good only while this struct lives.
struct SwitchScene {
    explicit SwitchScene(bool withImage = true) {
        backend.engine().Scenes().Register("Switch", [withImage](Scene& scene) {
            SceneObject& button = scene.CreateObject("SoundButton");
            button.Add<LayoutRect>();
            if (withImage) button.Add<UiImage>();
            auto& swapper = button.Add<SpriteSwapper>();
            swapper.enabledSprite = Sprite::Named("sound_on");
            swapper.disabledSprite = Sprite::Named("sound_off");
        });
        backend.engine().Scenes().LoadNow("Switch");
        swapper = backend.engine().Scenes().Active()->FindActive<SpriteSwapper>();
        // Built with withImage false, the button has no UiImage to find, so tests on such a scene
        // must go through the swapper and never through image.
        image = swapper->Object().Find<UiImage>();
    }
    HeadlessBackend backend;
    SpriteSwapper* swapper = nullptr;
    UiImage* image = nullptr;
};
}  // namespace

TEST(SpriteSwapper, SwapShowsTheOtherPictureAndAnyOtherPictureBecomesEnabled) {
    // The checks compare pointers, so they rely on Named giving the same sprite for the same name
    // each time.
    const Sprite* on = Sprite::Named("sound_on");
    const Sprite* off = Sprite::Named("sound_off");
    struct Case {
        const Sprite* showing;
        const Sprite* afterSwap;
    };
    // Only the enabled picture leads to the disabled one. No picture at all, or a foreign one such
    // as "placeholder", goes to "sound_on", so a first swap from there does not turn the button
    // off.
    for (Case c : {Case{on, off}, Case{off, on}, Case{nullptr, on}, Case{Sprite::Named("placeholder"), on}}) {
        SwitchScene scene;
        scene.image->sprite = c.showing;
        scene.swapper->SwapSprite();
        EXPECT_EQ(scene.image->sprite, c.afterSwap) << (c.showing ? c.showing->Name() : "none");
    }
}

TEST(SpriteSwapper, SetEnabledPicksThePictureAndANodeWithoutImageIsLeftAlone) {
    {
        SwitchScene scene;
        scene.swapper->SetEnabled(false);
        EXPECT_EQ(scene.image->sprite, Sprite::Named("sound_off"));
        scene.swapper->SetEnabled(true);
        EXPECT_EQ(scene.image->sprite, Sprite::Named("sound_on"));
    }
    SwitchScene bare(false);
    EXPECT_NO_THROW(bare.swapper->SetEnabled(true));
    EXPECT_NO_THROW(bare.swapper->SwapSprite());
}
