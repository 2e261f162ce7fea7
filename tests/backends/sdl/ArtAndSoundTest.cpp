// The painted art and the synthesised sounds, checked as a player would notice them: every
// tile kind stands apart by its outline as well as by its colour, unknown pictures still
// show, and every clip sounds, each unlike the others.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "backends/shared/Art.h"
#include "backends/sdl/MixerAudio.h"
#include "backends/shared/Synth.h"
#include "engine/Audio.h"
#include "persistence/TestSupport.h"
#include "support/LogCapture.h"

namespace {
constexpr int kSize = 64;

struct Painted {
    std::vector<std::uint8_t> bytes;
    std::vector<bool> mask;  // mostly opaque pixels: the outline
    float r = 0, g = 0, b = 0;
    bool Opaque(int x, int y) const {
        return x >= 0 && y >= 0 && x < kSize && y < kSize && mask[static_cast<std::size_t>(y * kSize + x)];
    }
};

Painted Paint(const std::string& name) {
    Picture picture(kSize, kSize);
    ArtFor(name).paint(picture);
    auto bytes = picture.Bytes();
    Painted painted;
    painted.bytes = bytes;
    int inside = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        bool opaque = bytes[i + 3] > 200;
        painted.mask.push_back(opaque);
        if (!opaque) continue;
        ++inside;
        painted.r += bytes[i];
        painted.g += bytes[i + 1];
        painted.b += bytes[i + 2];
    }
    if (inside > 0) {
        painted.r /= static_cast<float>(inside);
        painted.g /= static_cast<float>(inside);
        painted.b /= static_cast<float>(inside);
    }
    return painted;
}

// The outline as seen from the centre: the distance to its outermost point at each of 72
// angles, over the mean distance, so that size does not count, only shape.
std::vector<float> Profile(const Painted& p) {
    std::vector<float> radii;
    for (int i = 0; i < 72; ++i) {
        float angle = static_cast<float>(i) * 2 * 3.14159265f / 72;
        float outermost = 0;
        for (float r = 0; r < kSize / 2; r += 0.25f)
            if (p.Opaque(static_cast<int>(kSize / 2 + std::cos(angle) * r), static_cast<int>(kSize / 2 - std::sin(angle) * r)))
                outermost = r;
        radii.push_back(outermost);
    }
    float mean = 0;
    for (float r : radii) mean += r / 72;
    for (float& r : radii) r /= mean;
    return radii;
}

float ShapeDifference(const Painted& a, const Painted& b) {
    auto pa = Profile(a), pb = Profile(b);
    float most = 0;
    for (std::size_t i = 0; i < pa.size(); ++i) most = std::max(most, std::fabs(pa[i] - pb[i]));
    return most;
}
}  // namespace

TEST(TileArt, EveryKindHasItsOwnShapeAndItsOwnColour) {
    std::vector<Painted> kinds;
    for (int k = 0; k < art::kTileKinds; ++k) kinds.push_back(Paint("tile_" + std::to_string(k)));
    for (int a = 0; a < art::kTileKinds; ++a) {
        for (int b = a + 1; b < art::kTileKinds; ++b) {
            EXPECT_GT(ShapeDifference(kinds[a], kinds[b]), 0.1f) << "tile_" << a << " and tile_" << b << " have one outline";
            float distance = std::hypot(kinds[a].r - kinds[b].r, kinds[a].g - kinds[b].g, kinds[a].b - kinds[b].b);
            EXPECT_GT(distance, 40.0f) << "tile_" << a << " and tile_" << b << " have one colour";
        }
    }
}

// Names are found exactly, then by their words; a name with no picture is a plain panel
// that the image's colour tints, never nothing.
TEST(ArtTable, FindsPicturesByNameOrWordsAndFallsBackToAPanel) {
    struct Case {
        const char* name;
        bool known;
    };
    for (Case c : {Case{"tile_3", true}, Case{"timer_bar_frame", true}, Case{"button_music_off", true},
                   Case{"heart_empty", true}, Case{"popup_panel", true}, Case{"zzz_unheard_of", false}}) {
        ArtEntry entry = ArtFor(c.name);
        EXPECT_EQ(entry.known, c.known) << c.name;
        Painted painted = Paint(c.name);
        EXPECT_GT(std::count(painted.mask.begin(), painted.mask.end(), true), kSize * kSize / 10) << c.name;
    }
    EXPECT_NE(Paint("button_music_on").bytes, Paint("button_music_off").bytes);
}

// A shade is laid out far past the screen (4000 x 4000 canvas units on the game-over panel):
// painted as a picture it took hundreds of megabytes for one frame.
TEST(ArtTable, ShadesAreSolidAndDrawnAsRectanglesNotPictures) {
    EXPECT_TRUE(IsSolidArt("panel_shade"));
    EXPECT_TRUE(IsSolidArt("fader"));
    EXPECT_FALSE(IsSolidArt("panel"));
    EXPECT_FALSE(IsSolidArt("tile_0"));
    EXPECT_FALSE(IsSolidArt("no such picture"));
}

// A control that closes looks like a close control whatever it closes, and a panel like a
// panel whatever it belongs to: the ad's close is not its "watch" face, the leaderboard's
// panel not its podium, the ad's page not a giant button.
TEST(ArtTable, ClosesAndPanelsLookTheSameWhateverTheyBelongTo) {
    const std::vector<Uint8> close = Paint("button_close").bytes;
    for (const char* name : {"house_ad_close", "leaderboard_close", "house_ad_skip"}) EXPECT_EQ(Paint(name).bytes, close) << name;
    EXPECT_EQ(Paint("leaderboard_panel").bytes, Paint("panel").bytes);
    EXPECT_EQ(Paint("house_ad_rewarded_backdrop").bytes, Paint("shade").bytes);
    EXPECT_NE(Paint("button_watch_ad").bytes, close);
}

TEST(Synth, EveryClipSoundsAndNoTwoSoundAlike) {
    std::vector<synth::Samples> sounds;
    for (const std::string& name : synth::EffectNames()) {
        synth::Samples s = synth::Effect(name);
        ASSERT_FALSE(s.empty()) << name;
        int loudest = 0;
        for (auto v : s) loudest = std::max(loudest, std::abs(static_cast<int>(v)));
        EXPECT_GT(loudest, 3000) << name << " is silent";
        for (const auto& other : sounds) EXPECT_NE(s, other) << name;
        sounds.push_back(std::move(s));
    }
    EXPECT_NE(synth::Effect("no_such_clip"), synth::Effect("select"));
    // Music long enough not to tire, whole stereo frames so the loop does not slip a channel.
    synth::Samples music = synth::Music();
    EXPECT_GT(music.size() / 2, static_cast<std::size_t>(synth::kMusicRate * 10));
    EXPECT_EQ(music.size() % 2, 0u);
}

// The music made as it plays is the held loop, frame for frame, however the blocks are cut,
// across its seam and round again; and mixed, it sounds as the held loop mixed.
TEST(Synth, TheStreamedMusicIsTheHeldLoopFrameForFrame) {
    const synth::Samples held = synth::Music();
    const std::size_t loop = held.size() / 2, frames = loop * 2 + 777;
    synth::MusicStream stream;
    std::vector<std::int16_t> made(frames * 2);
    const std::size_t blocks[] = {1024, 1, 333, 4096};
    for (std::size_t done = 0, b = 0; done < frames; ++b) {
        const std::size_t n = std::min(blocks[b % 4], frames - done);
        stream.Next(made.data() + done * 2, n);
        done += n;
    }
    std::size_t differ = 0;
    for (std::size_t i = 0; i < made.size(); ++i) differ += made[i] != held[i % held.size()];
    EXPECT_EQ(differ, 0u);

    MixerAudio::Sound whole{held, synth::kRate / synth::kMusicRate};
    MixerAudio::Voice voice{&whole, 0, true, 40, nullptr};
    MixerAudio::MusicVoice music{std::make_unique<synth::MusicStream>(), nullptr, 40, {}, 0, {}, {}, 0, false};
    std::vector<std::int32_t> fromHeld(2 * 2048), fromStream(2 * 2048);
    for (std::size_t mixed = 0; mixed < loop * 2 + 4096; mixed += 2048) {
        std::fill(fromHeld.begin(), fromHeld.end(), 0);
        std::fill(fromStream.begin(), fromStream.end(), 0);
        MixerAudio::MixVoice(voice, fromHeld.data(), 2048);
        MixerAudio::MixMusic(music, fromStream.data(), 2048);
        ASSERT_EQ(fromStream, fromHeld) << "output frames from " << mixed;
    }
}

// Through SDL's silent audio driver: music loops until its source stops it.
TEST(MixerAudio, MusicLoopsUntilItsSourceStopsIt) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    MixerAudio audio;
    ASSERT_TRUE(audio.HasDevice());
    int source = 0;
    audio.Play(&source, *AudioClip::Named("music"), true);
    audio.Play(&audio, *AudioClip::Named("clear"), false);
    EXPECT_TRUE(audio.Looping(&source));
    EXPECT_EQ(audio.OneShotsStarted(), 1);
    audio.Stop(&source);
    EXPECT_FALSE(audio.Looping(&source));
}

// A window's sound opens after its first frame; the music asked for before plays from then on,
// and a loop stopped before then never starts.
TEST(MixerAudio, SoundOpenedAfterTheFirstFrameStartsTheMusicAskedForBefore) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    MixerAudio audio(MixerAudio::OpenWhen::AfterFirstFrame);
    int music = 0, stopped = 0;
    audio.Play(&music, *AudioClip::Named("music"), true);
    audio.Play(&stopped, *AudioClip::Named("music"), true);
    audio.Stop(&stopped);
    audio.Play(&audio, *AudioClip::Named("clear"), false);
    audio.Update();  // the first frame, before it is shown
    EXPECT_FALSE(audio.Opened());
    EXPECT_TRUE(audio.Looping(&music));
    audio.Update();  // the second: the first is on screen
    ASSERT_TRUE(audio.Opened());
    ASSERT_TRUE(audio.HasDevice());
    EXPECT_TRUE(audio.Looping(&music));
    EXPECT_FALSE(audio.Looping(&stopped));
    EXPECT_EQ(audio.OneShotsStarted(), 0) << "an effect before the sound opened is not heard later";
}

// ALSA's null device takes every buffer at once and plays none: its thread would mix without
// rest, so the game lets it go and runs silent, as without a sound card.
TEST(MixerAudio, ADeviceThatNeverWaitsIsLetGoAndTheGameRunsSilent) {
    testsupport::TempFolder folder;
    const std::string config = (folder.path() / "asound.conf").string();
    std::ofstream(config) << "pcm.!default { type null }\nctl.!default { type hw card 0 }\n";
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    struct Restore {
        ~Restore() {
            unsetenv("ALSA_CONFIG_PATH");
            setenv("SDL_AUDIODRIVER", "dummy", 1);
        }
    } restore;
    LogCapture log;
    MixerAudio audio;
    ASSERT_TRUE(audio.HasDevice()) << "ALSA's null device opens like any other";
    int source = 0;
    audio.Play(&source, *AudioClip::Named("music"), true);
    // A bounded wait for the device's thread to have taken its first buffers, not a timing.
    for (int i = 0; i < 200 && audio.HasDevice(); ++i) {
        audio.Update();
        SDL_Delay(10);
    }
    EXPECT_FALSE(audio.HasDevice());
    EXPECT_EQ(log.Count("The audio device takes sound faster than it can play it (a null device?); the game runs silent"), 1u);
    audio.Play(&source, *AudioClip::Named("music"), true);
    audio.Play(&audio, *AudioClip::Named("clear"), false);
    EXPECT_EQ(audio.OneShotsStarted(), 0) << "silent from then on";
}

// The music is kept at half rate: every second output frame lies halfway between two of
// ours, a loop wraps to its start (leading back to the first frame), and a one-shot frees
// its voice at its end.
TEST(MixerAudio, HalfRateVoicesAreSmoothedAndLoopWithoutASeam) {
    MixerAudio::Sound music{{0, 100, 1000, -1000, -500, 500}, 2};  // three stereo frames
    MixerAudio::Voice voice{&music, 0, true, 128, nullptr};
    std::vector<std::int32_t> sum(2 * 8, 0);
    MixerAudio::MixVoice(voice, sum.data(), 8);
    const std::vector<std::int32_t> left{0, 500, 1000, 250, -500, -250, 0, 500};
    const std::vector<std::int32_t> right{100, -450, -1000, -250, 500, 300, 100, -450};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(sum[2 * i], left[i] * 128) << "left " << i;
        EXPECT_EQ(sum[2 * i + 1], right[i] * 128) << "right " << i;
    }
    EXPECT_EQ(voice.sound, &music);

    // Continued from where a call stopped, the same samples follow as in one long call.
    MixerAudio::Voice split{&music, 0, true, 128, nullptr};
    std::vector<std::int32_t> parts(2 * 8, 0);
    MixerAudio::MixVoice(split, parts.data(), 3);
    MixerAudio::MixVoice(split, parts.data() + 6, 5);
    EXPECT_EQ(parts, sum);

    MixerAudio::Sound tick{{300, 300, 600, 600}, 1};
    MixerAudio::Voice once{&tick, 0, false, 64, nullptr};
    std::vector<std::int32_t> shortSum(2 * 4, 0);
    MixerAudio::MixVoice(once, shortSum.data(), 4);
    EXPECT_EQ(shortSum, (std::vector<std::int32_t>{300 * 64, 300 * 64, 600 * 64, 600 * 64, 0, 0, 0, 0}));
    EXPECT_EQ(once.sound, nullptr);
}
