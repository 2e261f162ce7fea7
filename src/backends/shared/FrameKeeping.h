#pragma once
// How the back ends' caches of drawn pictures (art, text lines) decide what to let go at the
// end of a frame: an entry not drawn for keepFrames frames goes, and beyond maxEntries the
// entries drawn longest ago go too. An entry drawn this frame always stays: the frame just
// shown names it, and the next is compared with that one. So a cache holds at most
// maxEntries, or this frame's own entries when a single frame draws more.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace frame_keeping {
// Every map value has a `lastUsed` frame number; release(iterator) is called for each entry
// before it is erased. frame is the number of the frame that just ended. Returns how many
// entries went.
template <class Map, class Release>
std::size_t LetGo(Map& entries, std::uint64_t frame, std::uint64_t keepFrames, std::size_t maxEntries, bool sweepOld,
                  Release release) {
    std::size_t gone = 0;
    auto drop = [&](typename Map::iterator it) {
        release(it);
        ++gone;
        return entries.erase(it);
    };
    if (sweepOld) {
        for (auto it = entries.begin(); it != entries.end();)
            it = frame - it->second.lastUsed > keepFrames ? drop(it) : std::next(it);
    }
    if (entries.size() <= maxEntries) return gone;
    std::vector<typename Map::iterator> old;
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->second.lastUsed != frame) old.push_back(it);
    std::size_t excess = std::min(entries.size() - maxEntries, old.size());
    std::nth_element(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(excess), old.end(),
                     [](auto a, auto b) { return a->second.lastUsed < b->second.lastUsed; });
    for (std::size_t i = 0; i < excess; ++i) drop(old[i]);
    return gone;
}
}  // namespace frame_keeping
