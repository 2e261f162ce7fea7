#pragma once
// What one run of the engine keeps beside its scenes: the object table, the enrolled
// colliders and the random stream. The engine owns it, so a test that makes and drops an
// engine makes and drops all of it, and nothing of one run reaches the next.
#include <cstdint>
#include <random>
#include <vector>

#include "engine/ObjectHandle.h"

class BoxCollider;

// The game's random stream, which also counts its draws: a seed and a count of draws say
// exactly where the stream stands, so a game's record can start a replay where the game began
// without holding the generator's whole state.
class RandomStream {
public:
    using result_type = std::uint64_t;
    explicit RandomStream(std::uint64_t seed) { Seed(seed); }
    void Seed(std::uint64_t seed) {
        generator_.seed(seed);
        seed_ = seed;
        draws_ = 0;
    }
    // Where a stream seeded with seed stands after draws draws.
    void SeekTo(std::uint64_t seed, std::uint64_t draws) {
        Seed(seed);
        generator_.discard(draws);
        draws_ = draws;
    }
    std::uint64_t operator()() {
        ++draws_;
        return generator_();
    }
    std::uint64_t SeedUsed() const { return seed_; }
    std::uint64_t Draws() const { return draws_; }

private:
    std::mt19937_64 generator_;
    std::uint64_t seed_ = 0;
    std::uint64_t draws_ = 0;
};

struct EngineState {
    static constexpr std::uint64_t kDefaultSeed = 0x6d61746368337ULL;

    ObjectTable objects;
    std::vector<BoxCollider*> colliders;  // in the order they were made
    RandomStream random{kDefaultSeed};
};
