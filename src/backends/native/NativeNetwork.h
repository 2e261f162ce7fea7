#pragma once
// The desktop's and the headless game's way online: plain HTTP on a worker thread, keys
// through libsodium.
#include "engine/net/Network.h"

namespace native {

class NativeNetwork : public net::Network {
public:
    std::unique_ptr<net::HttpTransport> Connect(const std::string& address, std::string& problem) override;
    std::unique_ptr<net::DeviceKeys> Keys() override;
};

}  // namespace native
