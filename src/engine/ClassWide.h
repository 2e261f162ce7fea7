#pragma once
// Class-wide fields that the game keeps across scenes (the board's busy flags, the loaded
// settings, the ad pacing) register their starting values here, each beside its class:
//
//   [[maybe_unused]] const bool kKept = ClassWide::Keep(BoardManager::tilesize, BoardManager::combo);
//
// A process that plays more than one run (tests, benchmarks, a headless session) puts them
// all back with ResetAll, as a phone would find them after the app was closed, and a new
// field cannot be missed by a hand-kept list. Registered at static initialisation, after the
// field's own initialiser (it is defined earlier in the same file, by its header), so the
// value kept is the starting one.
#include <functional>
#include <utility>

class ClassWide {
public:
    template <class... Fields>
    static bool Keep(Fields&... fields) {
        (Register([&fields, start = fields] { fields = start; }), ...);
        return true;
    }
    // For a field that cannot be copied (an owned ad): the step that puts it back.
    static bool OnReset(std::function<void()> reset) {
        Register(std::move(reset));
        return true;
    }
    static void ResetAll();

private:
    static void Register(std::function<void()> reset);
};
