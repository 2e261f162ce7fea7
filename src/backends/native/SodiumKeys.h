#pragma once
// Device keys through libsodium: made and used at once, on the caller's thread.
#include "engine/net/DeviceKeys.h"

namespace native {

class SodiumKeys : public net::DeviceKeys {
public:
    SodiumKeys();
    void Create(std::function<void(std::optional<net::NewKey>)> done) override;
    void Sign(const std::string& secret, const std::string& message,
              std::function<void(std::optional<std::string>)> done) override;

private:
    bool ready_ = false;  // libsodium could start (it reads the system's random source)
};

}  // namespace native
