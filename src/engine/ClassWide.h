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
#include <vector>

class ClassWide {
public:
    template <class... Fields>
    static bool Keep(Fields&... fields) {
        (Register([&fields, start = fields] { fields = start; },
                  [&fields] { return std::function<void()>([&fields, now = fields] { fields = now; }); }),
         ...);
        return true;
    }
    // For a field that cannot be copied (an owned ad): the step that puts it back.
    static bool OnReset(std::function<void()> reset) {
        Register(std::move(reset), nullptr);
        return true;
    }
    static void ResetAll();

    // The copyable fields as they stand, to be put back later: a game watched inside the
    // running game starts from the starting values and leaves the running game's as they were.
    class Snapshot {
    public:
        void Restore() const {
            for (const auto& restore : restores_) restore();
        }

    private:
        friend class ClassWide;
        std::vector<std::function<void()>> restores_;
    };
    static Snapshot Capture();

private:
    using Capturer = std::function<std::function<void()>()>;
    static void Register(std::function<void()> reset, Capturer capture);
};
