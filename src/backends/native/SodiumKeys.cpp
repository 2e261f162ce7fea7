/*
 * Makes signing keys and signs messages with them through libsodium. What Create hands out as the
 * secret is the short seed, and Sign derives the full secret key from it again for each message.
 * Both call `done` before they return, with nothing if libsodium could not start.
 */
#include "backends/native/SodiumKeys.h"

#include <sodium.h>

namespace native {
namespace {
// The secret, even as a copy on the stack, is wiped once used.
struct Wiped {
    unsigned char bytes[crypto_sign_SECRETKEYBYTES];
    // sodium_memzero is used because a compiler may drop a plain memset on memory about to go
    // away.
    ~Wiped() { sodium_memzero(bytes, sizeof bytes); }
};
}  // namespace

// sodium_init gives 0 the first time, 1 if it was already started and -1 on failure.
SodiumKeys::SodiumKeys() : ready_(sodium_init() >= 0) {}

void SodiumKeys::Create(std::function<void(std::optional<net::NewKey>)> done) {
    if (!ready_) return done(std::nullopt);
    unsigned char seed[crypto_sign_SEEDBYTES];
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    Wiped secret;
    randombytes_buf(seed, sizeof seed);
    crypto_sign_seed_keypair(publicKey, secret.bytes, seed);
    net::NewKey key{std::string(reinterpret_cast<char*>(seed), sizeof seed),
                    std::string(reinterpret_cast<char*>(publicKey), sizeof publicKey)};
    // Clears the local copy only; the one in `key` goes to the caller.
    sodium_memzero(seed, sizeof seed);
    done(std::move(key));
}

void SodiumKeys::Sign(const std::string& secret, const std::string& message,
                      std::function<void(std::optional<std::string>)> done) {
    // The derivation below reads exactly this many bytes from the string, so a shorter secret
    // would be read past its end.
    if (!ready_ || secret.size() != crypto_sign_SEEDBYTES) return done(std::nullopt);
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    Wiped full;
    crypto_sign_seed_keypair(publicKey, full.bytes, reinterpret_cast<const unsigned char*>(secret.data()));
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(), full.bytes);
    done(std::string(reinterpret_cast<char*>(signature), sizeof signature));
}

}  // namespace native
