#pragma once
// The engine's random numbers: one seedable stream for the whole game, so that a seed
// replays a run exactly. Ranges are drawn without modulo bias. The stream belongs to the
// running engine (a new engine starts from the same default seed): seed it once the engine
// exists.
#include <cstdint>

class RandomStream;

namespace Random {
void Seed(std::uint64_t seed);
// Where the stream stands: its seed and the raw draws made since.
struct Position {
    std::uint64_t seed = 0;
    std::uint64_t draws = 0;
};
Position Where();
void SeekTo(const Position& position);
// Uniform in [minInclusive, maxExclusive); minInclusive when the range is empty.
int Range(int minInclusive, int maxExclusive);
// Uniform in [0, 1).
double Unit();
// The same from a given engine's stream, for callers that hold their engine (the functions
// above draw from the running engine's).
int Range(RandomStream& stream, int minInclusive, int maxExclusive);
double Unit(RandomStream& stream);
}  // namespace Random
