/*
 * Turns a date into a repeatable 32-bit seed with a keyed hash, and obtains the key.
 * LoadOrMakeDailySecret creates the key file on first use and then reads it back, so new and
 * existing files go through the same checks. The resulting bytes are what the DailyDeal
 * constructor takes, and SeedOf depends on nothing but them and the day's text.
 */
#include "server/api/DailyDeal.h"

#include <sodium.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace server {
namespace {

constexpr std::size_t kSecretBytes = 32;
constexpr std::size_t kLeastSecretBytes = 16;

}  // namespace

DailyDeal::DailyDeal(std::string secret) : secret_(std::move(secret)) {
    if (secret_.size() < kLeastSecretBytes) throw std::invalid_argument("the daily deal's secret is too short");
}

std::uint32_t DailyDeal::SeedOf(const std::string& day) const {
    // The day is hashed as plain text, so two spellings of one date give different seeds.
    const std::string message = "daily " + day;
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(secret_.data()), secret_.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    crypto_auth_hmacsha256_final(&state, mac);
    // The first four MAC bytes are joined lowest first, whatever the machine's byte order: 01 02
    // 00 00 gives 0x0201, or 513.
    return static_cast<std::uint32_t>(mac[0]) | static_cast<std::uint32_t>(mac[1]) << 8 |
           static_cast<std::uint32_t>(mac[2]) << 16 | static_cast<std::uint32_t>(mac[3]) << 24;
}

std::string RandomDailySecret() {
    // sodium_init returns 1 when the library is already running, so only a negative result is a
    // failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    std::string fresh(kSecretBytes, '\0');
    randombytes_buf(fresh.data(), fresh.size());
    return fresh;
}

std::string LoadOrMakeDailySecret(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::exists(file, error)) {
        if (file.has_parent_path()) fs::create_directories(file.parent_path(), error);
        const std::string fresh = RandomDailySecret();
        const fs::path partial = fs::path(file).concat(".new");
        {
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            // Access is narrowed before the first secret byte is written.
            fs::permissions(partial, fs::perms::owner_read | fs::perms::owner_write, error);
            out.write(fresh.data(), static_cast<std::streamsize>(fresh.size()));
            // Flushing here brings out write errors while they can still stop the rename; `error`
            // holds the outcome of the permissions call.
            if (!out.flush() || error) throw std::runtime_error("cannot write the daily deal's secret " + file.string());
        }
        // Whole or not at all: a server stopped halfway leaves no short secret behind.
        fs::rename(partial, file, error);
        if (error) throw std::runtime_error("cannot write the daily deal's secret " + file.string());
    }
    std::ifstream in(file, std::ios::binary);
    std::string secret((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Buffer iterators leave the stream's flags alone, so this mainly catches a file that did not
    // open.
    if (!in.good() && !in.eof()) throw std::runtime_error("cannot read the daily deal's secret " + file.string());
    if (secret.size() < kLeastSecretBytes) {
        throw std::runtime_error("the daily deal's secret " + file.string() + " holds fewer than " +
                                 std::to_string(kLeastSecretBytes) + " bytes");
    }
    return secret;
}

}  // namespace server
