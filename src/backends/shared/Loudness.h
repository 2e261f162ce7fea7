#pragma once
// How loud the game plays, as a share of full volume: the music under the effects, so a
// clear or a swap is heard over it.
namespace loudness {
constexpr double kMusic = 0.45;
constexpr double kEffects = 0.85;
}  // namespace loudness
