#pragma once
// The daily deal's seed: an HMAC of the UTC date under a secret only the server holds, so the
// same day deals the same board to everyone and nobody can work out a coming day's deal.
#include <cstdint>
#include <filesystem>
#include <string>

namespace server {

class DailyDeal {
public:
    // `secret`: at least 16 bytes.
    explicit DailyDeal(std::string secret);
    // `day`: a UTC date, "2026-12-25".
    std::uint32_t SeedOf(const std::string& day) const;

private:
    std::string secret_;
};

// The secret kept in `file`: read when it is there, else 32 random bytes written to it first
// (readable by the server's user only). Throws std::runtime_error naming the file when it
// cannot be read or made, or holds too few bytes. Its bytes are never logged.
std::string LoadOrMakeDailySecret(const std::filesystem::path& file);
// 32 random bytes, for a server given no file (tests).
std::string RandomDailySecret();

}  // namespace server
