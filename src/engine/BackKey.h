#pragma once
// Screens that stand over the game, as a phone's own screens do (a full-screen ad, the
// leaderboard), take the device's back key while they are up: the key then goes to them and
// not to the scene. A taker answers true when it took the key.
#include <cstdint>
#include <functional>

namespace BackKey {
std::uint64_t AddTaker(std::function<bool()> taker);
void RemoveTaker(std::uint64_t id);
// Offers the key to the takers, newest first; true when one took it.
bool OfferToTakers();
}  // namespace BackKey
