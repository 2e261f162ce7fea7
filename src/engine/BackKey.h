#pragma once
// Screens that stand over the game, as a phone's own screens do (a full-screen ad, the
// leaderboard), take the device's back key while they are up: the key then goes to them and
// not to the scene. A taker answers true when it took the key. The takers belong to the run
// (RunContext) that was current when they were added, and go with it.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class BackKeyTakers {
public:
    std::uint64_t Add(std::function<bool()> taker);
    void Remove(std::uint64_t id);
    // Offers the key to the takers, newest first; true when one took it.
    bool Offer() const;
    bool Empty() const { return takers_.empty(); }

private:
    struct Taker {
        std::uint64_t id;
        std::function<bool()> take;
    };
    std::vector<Taker> takers_;
    std::uint64_t nextId_ = 1;
};

namespace BackKey {
// What AddTaker hands back: it names the taker within the run it was added to, so removing
// it after that run has gone does nothing rather than touch another run's takers.
struct Registration {
    std::weak_ptr<BackKeyTakers> takers;
    std::uint64_t id = 0;
};
// On the current run's takers.
Registration AddTaker(std::function<bool()> taker);
void RemoveTaker(const Registration& registration);
bool OfferToTakers();
}  // namespace BackKey
