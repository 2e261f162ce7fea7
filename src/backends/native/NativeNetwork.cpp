/*
 * Gives the engine its native HTTP transport and device keys.
 */
#include "backends/native/NativeNetwork.h"

#include "backends/native/HttpWorker.h"
#include "backends/native/SodiumKeys.h"

namespace native {

// Only the address's form is checked here; an unreachable host shows up later, in a response's
// failure.
std::unique_ptr<net::HttpTransport> NativeNetwork::Connect(const std::string& address, std::string& problem) {
    auto parsed = ServiceAddress::Parse(address, problem);
    if (!parsed) return nullptr;
    return std::make_unique<HttpWorker>(*parsed);
}

std::unique_ptr<net::DeviceKeys> NativeNetwork::Keys() { return std::make_unique<SodiumKeys>(); }

}  // namespace native
