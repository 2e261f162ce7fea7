#pragma once
// The game's sounds, synthesised at start-up by our own code: one short sound per effect
// clip and a looping music track. Samples are 16-bit stereo, interleaved.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace synth {
inline constexpr int kRate = 44100;
// The music is kept at half the rate (and played back smoothed to the full one): a soft loop
// loses nothing a player hears above 11 kHz, and half its memory and making.
inline constexpr int kMusicRate = kRate / 2;
using Samples = std::vector<std::int16_t>;
// The looping music's clip name.
inline constexpr const char* kMusicClip = "music";

// The clip names the game plays.
const std::vector<std::string>& EffectNames();
// A distinct sound for each name of EffectNames; a soft tick for any other name.
Samples Effect(const std::string& name);
// About seventeen seconds at kMusicRate that loop without a seam.
Samples Music();

// The music made as it plays rather than held whole (1.5 MB): Music()'s samples, frame for
// frame, over and over without end.
class MusicStream {
public:
    MusicStream();
    ~MusicStream();
    MusicStream(const MusicStream&) = delete;
    MusicStream& operator=(const MusicStream&) = delete;
    // The next `frames` stereo frames at kMusicRate.
    void Next(std::int16_t* out, std::size_t frames);

private:
    struct Playing;
    std::unique_ptr<Playing> playing_;
    std::vector<float> left_, right_;  // a block's sums, kept from block to block
};
}  // namespace synth
