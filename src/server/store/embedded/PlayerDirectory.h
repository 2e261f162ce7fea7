#pragma once
// The embedded store's players in memory, by their number in the file: each one's id and name,
// and the way from an id back to the number. Packed for a million players in some 40 bytes
// each (names side by side in one buffer, ids in a sorted array), since the rank indexes
// need the rest of the memory. Not thread-safe: its owner locks it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace server {

class PlayerDirectory {
public:
    // Before a bulk of Add calls: room for `players` numbers and `nameBytes` of names.
    void Reserve(std::size_t players, std::size_t nameBytes);
    // `fold` false: the caller adds many and calls Fold once after.
    void Add(std::uint32_t number, std::uint64_t id, std::string_view name, bool fold = true);
    void Rename(std::uint32_t number, std::string_view name);
    std::optional<std::uint32_t> NumberOf(std::uint64_t id) const;
    // Number must have been added.
    std::uint64_t IdOf(std::uint32_t number) const { return ids_[number]; }
    std::string NameOf(std::uint32_t number) const;
    void Clear();
    // Sorts the ids added lately in with the rest.
    void Fold();

private:
    // Ids added since the sorted array was last rebuilt; folded in once there are many.
    static constexpr std::size_t kFoldAt = 65536;

    std::vector<std::uint64_t> ids_;       // by number; 0 where none
    std::vector<std::uint32_t> nameAt_;    // by number: where the name starts in names_
    std::vector<std::uint8_t> nameSize_;   // by number
    std::string names_;                    // a renamed player's old name stays, unused
    std::vector<std::uint64_t> sortedIds_;
    std::vector<std::uint32_t> sortedNumbers_;
    std::unordered_map<std::uint64_t, std::uint32_t> recent_;
};

}  // namespace server
