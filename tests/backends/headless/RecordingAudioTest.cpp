#include <gtest/gtest.h>

#include "backends/headless/HeadlessBackend.h"
#include "engine/Audio.h"

// A long headless run plays clips by the hundred thousand; the record keeps only the last
// ones, so its memory stays flat however many games are played.
TEST(RecordingAudio, KeepsABoundedRecordOfTheLastClips) {
    RecordingAudio audio;
    AudioClip tap("tap"), clear("clear");
    int source = 0;
    for (int i = 0; i < 50000; ++i) audio.Play(&source, i % 2 ? clear : tap, false);
    EXPECT_EQ(audio.played.size(), RecordingAudio::kKept);
    EXPECT_EQ(audio.CountOf("tap"), RecordingAudio::kKept / 2);
    audio.Play(&source, clear, true);
    EXPECT_EQ(audio.played.size(), RecordingAudio::kKept);
    EXPECT_EQ(audio.played.back().clip, "clear");
    EXPECT_TRUE(audio.played.back().loop);
    EXPECT_EQ(audio.looping.size(), 1u);
}
