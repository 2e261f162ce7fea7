#include "engine/BackKey.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {
struct Taker {
    std::uint64_t id;
    std::function<bool()> take;
};
// Never destroyed: the services that hold takers may be torn down at exit after it.
std::vector<Taker>& Takers() {
    static auto* takers = new std::vector<Taker>;
    return *takers;
}
std::uint64_t g_nextId = 1;
}  // namespace

std::uint64_t BackKey::AddTaker(std::function<bool()> taker) {
    Takers().push_back({g_nextId, std::move(taker)});
    return g_nextId++;
}

void BackKey::RemoveTaker(std::uint64_t id) {
    std::erase_if(Takers(), [id](const Taker& t) { return t.id == id; });
}

bool BackKey::OfferToTakers() {
    auto takers = Takers();  // a taker may remove itself
    for (auto it = takers.rbegin(); it != takers.rend(); ++it)
        if (it->take && it->take()) return true;
    return false;
}
