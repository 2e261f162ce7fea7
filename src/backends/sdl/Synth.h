#pragma once
// The game's sounds, synthesised at start-up by our own code: one short sound per effect
// clip and a looping music track. Samples are 16-bit stereo, interleaved.
#include <cstdint>
#include <string>
#include <vector>

namespace synth {
inline constexpr int kRate = 44100;
using Samples = std::vector<std::int16_t>;

// The clip names the game plays.
const std::vector<std::string>& EffectNames();
// A distinct sound for each name of EffectNames; a soft tick for any other name.
Samples Effect(const std::string& name);
// About seventeen seconds that loop without a seam.
Samples Music();
}  // namespace synth
