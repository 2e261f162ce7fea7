#pragma once
// A player's id: 16 lowercase hex digits, 64 random bits, made by the server at registration.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server {

std::string MakePlayerId();
bool IsPlayerId(std::string_view text);
// The id's 64 bits, for stores that keep ids as numbers; nothing when it is not an id.
std::optional<std::uint64_t> PlayerIdBits(std::string_view text);
std::string PlayerIdFromBits(std::uint64_t bits);

}  // namespace server
