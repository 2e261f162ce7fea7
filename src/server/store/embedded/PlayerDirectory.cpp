/*
 * Keeps players in arrays indexed by number, and finds a number from an id in two places: a hash
 * map of recent additions and a pair of parallel arrays sorted by id. Add writes to the map, and
 * Fold moves its contents into the sorted pair. NumberOf asks both, so an id is found whether or
 * not it has been folded.
 */
#include "server/store/embedded/PlayerDirectory.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace server {

void PlayerDirectory::Reserve(std::size_t players, std::size_t nameBytes) {
    ids_.reserve(players);
    nameAt_.reserve(players);
    nameSize_.reserve(players);
    names_.reserve(nameBytes);
}

// Numbers may come with gaps: adding 5 to a directory of 3 grows the arrays to 6 and leaves 3 and
// 4 with id 0 and an empty name.
void PlayerDirectory::Add(std::uint32_t number, std::uint64_t id, std::string_view name, bool fold) {
    if (number >= ids_.size()) {
        ids_.resize(std::size_t(number) + 1, 0);
        nameAt_.resize(ids_.size(), 0);
        nameSize_.resize(ids_.size(), 0);
    }
    ids_[number] = id;
    Rename(number, name);
    recent_[id] = number;
    if (fold && recent_.size() >= kFoldAt) Fold();
}

void PlayerDirectory::Rename(std::uint32_t number, std::string_view name) {
    // Checked before anything changes here, so a refused name leaves the old one in place. The
    // length must fit one byte and the start 32 bits.
    if (name.size() > 255 || names_.size() + name.size() > UINT32_MAX) throw std::length_error("player name");
    nameAt_[number] = static_cast<std::uint32_t>(names_.size());
    nameSize_[number] = static_cast<std::uint8_t>(name.size());
    names_.append(name);
}

std::string PlayerDirectory::NameOf(std::uint32_t number) const {
    return names_.substr(nameAt_[number], nameSize_[number]);
}

std::optional<std::uint32_t> PlayerDirectory::NumberOf(std::uint64_t id) const {
    auto recent = recent_.find(id);
    if (recent != recent_.end()) return recent->second;
    auto it = std::lower_bound(sortedIds_.begin(), sortedIds_.end(), id);
    if (it == sortedIds_.end() || *it != id) return std::nullopt;
    return sortedNumbers_[static_cast<std::size_t>(it - sortedIds_.begin())];
}

void PlayerDirectory::Fold() {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> all;
    all.reserve(sortedIds_.size() + recent_.size());
    for (std::size_t i = 0; i < sortedIds_.size(); ++i) all.emplace_back(sortedIds_[i], sortedNumbers_[i]);
    for (const auto& item : recent_) all.push_back(item);
    // Pairs sort by id first, so each number stays beside its id when the two arrays are refilled.
    std::sort(all.begin(), all.end());
    sortedIds_.resize(all.size());
    sortedNumbers_.resize(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        sortedIds_[i] = all[i].first;
        sortedNumbers_[i] = all[i].second;
    }
    sortedIds_.shrink_to_fit();
    sortedNumbers_.shrink_to_fit();
    recent_ = {};
}

void PlayerDirectory::Clear() { *this = PlayerDirectory(); }

}  // namespace server
