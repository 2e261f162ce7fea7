#pragma once
// One HTTP exchange with a service, as the game's services see it: a request relative to the
// service's address and the answer, or the reason none came. Each platform supplies its own
// transport (a worker thread on the desktop, the browser's fetch on the web); the game never
// waits for one.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace net {

struct HttpRequest {
    std::string method;  // "GET", "POST", "PUT"
    std::string path;    // from the service's root, with its query: "/v1/boards/main/top?span=all"
    std::string body;    // sent exactly as given
    std::vector<std::pair<std::string, std::string>> headers;
};

struct HttpResponse {
    // 0 when no answer came: the service could not be reached, or it did not answer in time.
    int status = 0;
    std::string body;
    // Seconds the service asked us to wait before trying again (Retry-After).
    std::optional<double> retryAfter;
    // Why no answer came, for the log; empty when one did.
    std::string failure;

    bool Reached() const { return status != 0; }
};

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // done is called once, on any thread, with the answer or the failure; never inside Send.
    virtual void Send(HttpRequest request, std::function<void(HttpResponse)> done) = 0;
    // Where requests go, for the log ("http://127.0.0.1:8080", or "this page's server").
    virtual std::string Describe() const = 0;
};

}  // namespace net
