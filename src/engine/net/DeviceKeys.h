#pragma once
// The device's own signing key for an online service: an Ed25519 key pair made on the device,
// whose secret part never leaves it. Each platform supplies its own (libsodium on the desktop,
// the browser's Web Crypto on the web). Both operations may finish later and on another
// thread; the secret is the 32-byte seed, which the caller keeps in the game's own store.
#include <functional>
#include <optional>
#include <string>

namespace net {

struct NewKey {
    std::string secret;     // 32 bytes: the seed the key pair is made from
    std::string publicKey;  // 32 bytes
};

class DeviceKeys {
public:
    virtual ~DeviceKeys() = default;
    // done gets the new key, or nothing when this platform cannot make one.
    virtual void Create(std::function<void(std::optional<NewKey>)> done) = 0;
    // The 64-byte detached signature of message; nothing when it cannot be made.
    virtual void Sign(const std::string& secret, const std::string& message,
                      std::function<void(std::optional<std::string>)> done) = 0;
};

}  // namespace net
