#pragma once
// What the API accepts as a display name, a board and a submit id.
#include <optional>
#include <string>
#include <string_view>

namespace server {

inline constexpr std::size_t kMaxNameCharacters = 24;

// The name trimmed of spaces at either end, or nothing when it is not acceptable: 1-24
// characters of letters (any script), digits, space and _-.' only, valid UTF-8.
std::optional<std::string> CleanName(std::string_view name);
// The name a player gets before choosing one: "Player " and the id's first 6 characters.
std::string DefaultName(const std::string& playerId);

bool IsBoardName(std::string_view board);  // [a-z0-9_-]{1,32}
bool IsSubmitId(std::string_view id);      // [A-Za-z0-9_-]{1,64}
bool IsNonceText(std::string_view nonce);  // 32 lowercase hex digits

}  // namespace server
