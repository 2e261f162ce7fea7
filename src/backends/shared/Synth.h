#pragma once
// The game's sounds, synthesised at start-up by our own code: one short sound per effect
// clip and a looping music track. Samples are 16-bit stereo, interleaved.
#include <cstdint>
#include <string>
#include <vector>

namespace synth {
inline constexpr int kRate = 44100;
// The music is kept at half the rate (and played back smoothed to the full one): a soft loop
// loses nothing a player hears above 11 kHz, and half its memory and making.
inline constexpr int kMusicRate = kRate / 2;
using Samples = std::vector<std::int16_t>;

// The clip names the game plays.
const std::vector<std::string>& EffectNames();
// A distinct sound for each name of EffectNames; a soft tick for any other name.
Samples Effect(const std::string& name);
// About seventeen seconds at kMusicRate that loop without a seam.
Samples Music();
}  // namespace synth
