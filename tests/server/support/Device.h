/*
 * Makes a random key pair when constructed and signs requests with it: SignedMessage joins method,
 * target and body, the secret key signs the result, and the signature leaves as base64, like the
 * public key.
 */
#pragma once
// A test's stand-in for a game device: its Ed25519 key pair, and requests signed as the game
// signs them.
#include <sodium.h>

#include <string>

#include "server/api/Signature.h"

namespace server::testing {

class Device {
public:
    Device() {
        InitCrypto();
        // Both buffers get their full size first, because crypto_sign_keypair writes through bare
        // pointers and checks no length.
        publicKey_.resize(crypto_sign_PUBLICKEYBYTES);
        secretKey_.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey_.data()),
                            reinterpret_cast<unsigned char*>(secretKey_.data()));
    }
    std::string PublicKeyBase64() const { return EncodeBase64(publicKey_); }
    std::string Sign(const std::string& method, const std::string& target, const std::string& body) const {
        const std::string message = SignedMessage(method, target, body);
        // An Ed25519 signature has a fixed length, so nullptr is passed below where libsodium
        // would report it.
        std::string signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                             reinterpret_cast<const unsigned char*>(secretKey_.data()));
        return EncodeBase64(signature);
    }

    std::string playerId;  // once registered

private:
    std::string publicKey_;
    std::string secretKey_;
};

}  // namespace server::testing
