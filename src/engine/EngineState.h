#pragma once
// What one run of the engine keeps beside its scenes: the object table, the enrolled
// colliders and the random stream. The engine owns it, so a test that makes and drops an
// engine makes and drops all of it, and nothing of one run reaches the next.
#include <cstdint>
#include <random>
#include <vector>

#include "engine/ObjectHandle.h"

class BoxCollider;

struct EngineState {
    static constexpr std::uint64_t kDefaultSeed = 0x6d61746368337ULL;

    ObjectTable objects;
    std::vector<BoxCollider*> colliders;  // in the order they were made
    std::mt19937_64 random{kDefaultSeed};
};
