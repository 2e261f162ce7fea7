// The music and sound switches on the Menu's buttons: what is heard, what is stored, and the
// picture each button shows.
#include <gtest/gtest.h>

#include "scenes/ShellTestWorld.h"

namespace {

// Presses the real buttons in launched scenes and compares three views of each switch: the audio
// heard, the string stored in the preferences and the sprite on the button. One world serves a
// whole test, so a second Launch meets what earlier presses stored, while the next test begins
// with a new world.
class SwitchButtonsTest : public ::testing::Test {
protected:
    const Sprite* Picture(const char* button) { return world.Object(button).Find<UiImage>()->sprite; }
    // Music counts as playing while at least one sound loops; button clicks are counted separately
    // by clip name.
    bool MusicPlaying() { return !world.backend.audio.looping.empty(); }
    std::string Stored(const char* key) { return Preferences::Active().GetString(key); }

    ShellTestWorld world;
};

TEST_F(SwitchButtonsTest, FreshInstallPlaysMusicAndBothButtonsShowOn) {
    world.Launch(kMenuScene);
    EXPECT_TRUE(MusicPlaying());
    EXPECT_EQ(Picture("MusicButton"), Sprite::Named("button_music_on"));
    EXPECT_EQ(Picture("SoundButton"), Sprite::Named("button_sound_on"));
}

TEST_F(SwitchButtonsTest, MusicButtonStopsAndStartsAtOnceAndTheChoiceSurvivesARestart) {
    world.Launch(kMenuScene);
    world.Press("MusicButton");
    EXPECT_FALSE(MusicPlaying());
    EXPECT_EQ(Stored("MusicOnOff"), "OFF");
    EXPECT_EQ(Picture("MusicButton"), Sprite::Named("button_music_off"));

    // No press comes between the two launches, so silence and the off picture here must come from
    // the choice already made in the menu.
    world.Launch(kGameScene);
    EXPECT_FALSE(MusicPlaying());
    EXPECT_EQ(Picture("MusicButton"), Sprite::Named("button_music_off"));
    world.Press("MusicButton");
    EXPECT_TRUE(MusicPlaying());
    EXPECT_EQ(Stored("MusicOnOff"), "ON");
    EXPECT_EQ(Picture("MusicButton"), Sprite::Named("button_music_on"));
}

TEST_F(SwitchButtonsTest, SoundButtonClicksOnlyWhenSoundsWereOn) {
    world.Launch(kMenuScene);
    // Clicks are counted from this baseline. The first press sounds because the switch is still on
    // when the click plays, giving clicks + 1; the second starts from off and stays silent, so the
    // count holds although the switch ends at "ON".
    std::size_t clicks = world.backend.audio.CountOf("button");
    world.Press("SoundButton");
    EXPECT_EQ(world.backend.audio.CountOf("button"), clicks + 1);
    EXPECT_EQ(Stored("SFXOnOff"), "OFF");
    EXPECT_EQ(Picture("SoundButton"), Sprite::Named("button_sound_off"));
    EXPECT_TRUE(MusicPlaying());

    world.backend.RunFor(0.5);  // the button takes no click until its press animation is over
    world.Press("SoundButton");
    EXPECT_EQ(world.backend.audio.CountOf("button"), clicks + 1);
    EXPECT_EQ(Stored("SFXOnOff"), "ON");
}

TEST_F(SwitchButtonsTest, AStoredValueOtherThanOnCountsAsOffAndTheNextPressTurnsItOn) {
    // Both values go in before Launch so that the scene starts from them. Only the exact text "ON"
    // counts as on, so "yes" starts silent, and the press stores "ON" rather than "OFF".
    Preferences::Active().SetString("QV_Option", "on");
    Preferences::Active().SetString("MusicOnOff", "yes");
    world.Launch(kMenuScene);
    EXPECT_FALSE(MusicPlaying());
    EXPECT_EQ(Picture("MusicButton"), Sprite::Named("button_music_off"));
    world.Press("MusicButton");
    EXPECT_TRUE(MusicPlaying());
    EXPECT_EQ(Stored("MusicOnOff"), "ON");
}

}  // namespace
