// The clips without a worker thread (the web build's way): nothing is made until asked or
// stepped, a clip wanted at once is made there and then, and stepping makes the rest in
// order, the music last.
#include <gtest/gtest.h>

#include "backends/shared/SoundBank.h"

TEST(SoundBank, WithoutThreadsClipsAreMadeByStepsOrOnDemand) {
    SoundBank bank(false);
    const std::string first = synth::EffectNames().front();
    const std::string last = synth::EffectNames().back();
    EXPECT_EQ(bank.SoundFor(first, false), nullptr);
    EXPECT_EQ(bank.SoundFor("music", false), nullptr);

    const SoundBank::Sound* wanted = bank.SoundFor(last, true);
    ASSERT_NE(wanted, nullptr);
    EXPECT_FALSE(wanted->samples.empty());
    EXPECT_EQ(bank.SoundFor(last, false), wanted) << "made once and kept";

    ASSERT_TRUE(bank.Step());
    EXPECT_NE(bank.SoundFor(first, false), nullptr) << "the effects come first";
    int steps = 1;
    while (bank.Step()) ++steps;
    EXPECT_EQ(steps, static_cast<int>(synth::EffectNames().size()))
        << "every effect but the one made on demand, then the music";
    const SoundBank::Sound* music = bank.SoundFor("music", false);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->stride, synth::kRate / synth::kMusicRate);
}

TEST(SoundBank, WithAWorkerEveryClipComesReady) {
    SoundBank bank(true);
    EXPECT_FALSE(bank.Step());
    for (const std::string& name : synth::EffectNames()) EXPECT_NE(bank.SoundFor(name, true), nullptr) << name;
    EXPECT_NE(bank.SoundFor("music", true), nullptr);
    EXPECT_NE(bank.SoundFor("no such clip", false), nullptr) << "an unknown name still gets a soft tick";
}
