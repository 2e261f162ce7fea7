/*
 * Turns raw 64-bit draws from a RandomStream into bounded integers and fractions; the forms that
 * take no stream use the current engine's.
 */
#include "engine/Random.h"

#include <random>

#include "engine/Engine.h"

namespace {
RandomStream& Stream() { return Engine::Current().State().random; }
}  // namespace

void Random::Seed(std::uint64_t seed) { Stream().Seed(seed); }

Random::Position Random::Where() { return {Stream().SeedUsed(), Stream().Draws()}; }

void Random::SeekTo(const Position& position) { Stream().SeekTo(position.seed, position.draws); }

int Random::Range(int minInclusive, int maxExclusive) { return Range(Stream(), minInclusive, maxExclusive); }

double Random::Unit() { return Unit(Stream()); }

int Random::Range(RandomStream& stream, int minInclusive, int maxExclusive) {
    // Returns before drawing, so an empty range leaves the stream's position unchanged.
    if (maxExclusive <= minInclusive) return minInclusive;
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // Lemire's multiply-and-reject: exact and the same on every platform, unlike the
    // standard library's distributions.
    std::uint64_t x = stream();
    __uint128_t m = static_cast<__uint128_t>(x) * span;
    std::uint64_t low = static_cast<std::uint64_t>(m);
    if (low < span) {
        // In unsigned arithmetic this is 2^64 mod span: for span 6 it is 4, so low values 0 to 3
        // are redrawn, each redraw counting in Draws().
        std::uint64_t threshold = -span % span;
        while (low < threshold) {
            x = stream();
            m = static_cast<__uint128_t>(x) * span;
            low = static_cast<std::uint64_t>(m);
        }
    }
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(m >> 64));
}

// The top 53 bits fit a double exactly, so the largest result is 1 - 2^-53, not 1.
double Random::Unit(RandomStream& stream) { return static_cast<double>(stream() >> 11) * 0x1.0p-53; }
