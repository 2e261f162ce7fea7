#pragma once
// How this platform reaches online services: a transport to a service's address and the
// device's signing keys. The desktop's goes through a worker thread and libsodium, the web's
// through the browser.
#include <memory>
#include <string>

#include "engine/net/DeviceKeys.h"
#include "engine/net/Http.h"

namespace net {

class Network {
public:
    virtual ~Network() = default;
    // A transport to the service at address; null, with problem set, for an address this
    // platform cannot reach.
    virtual std::unique_ptr<HttpTransport> Connect(const std::string& address, std::string& problem) = 0;
    virtual std::unique_ptr<DeviceKeys> Keys() = 0;
};

}  // namespace net
