/*
 * Keeps each run's back key takers in the order they were added and offers a key from the last to
 * the first until one accepts it.
 */
#include "engine/BackKey.h"

#include <algorithm>
#include <utility>

#include "engine/RunContext.h"

std::uint64_t BackKeyTakers::Add(std::function<bool()> taker) {
    takers_.push_back({nextId_, std::move(taker)});
    return nextId_++;
}

void BackKeyTakers::Remove(std::uint64_t id) {
    std::erase_if(takers_, [id](const Taker& t) { return t.id == id; });
}

bool BackKeyTakers::Offer() const {
    // Walking the copy also means that a taker removed during this offer is still asked, and one
    // added meanwhile waits for the next key.
    auto takers = takers_;  // a taker may remove itself
    for (auto it = takers.rbegin(); it != takers.rend(); ++it)
        if (it->take && it->take()) return true;
    return false;
}

BackKey::Registration BackKey::AddTaker(std::function<bool()> taker) {
    const std::shared_ptr<BackKeyTakers>& takers = RunContext::Current().backKeys;
    return {takers, takers->Add(std::move(taker))};
}

void BackKey::RemoveTaker(const Registration& registration) {
    if (auto takers = registration.takers.lock()) takers->Remove(registration.id);
}

bool BackKey::OfferToTakers() { return RunContext::Current().backKeys->Offer(); }
