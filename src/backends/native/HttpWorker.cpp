/*
 * Parses a service's address and runs its requests one at a time on a thread of its own. Send
 * queues a job under the lock and wakes Run, which takes the oldest job, makes the exchange with
 * the lock released and hands the response to the job's callback. The queue and the stop flag are
 * shared between threads and touched only under the lock, while the address does not change once
 * the worker is built. Destruction waits for the exchange in progress, then answers the jobs still
 * queued.
 */
#include "backends/native/HttpWorker.h"

#include "backends/native/HttpExchange.h"

#include <cctype>
#include <charconv>

namespace native {
namespace {
// A service on the same machine answers in milliseconds; these only bound a dead one, so
// that a game quitting while a request hangs is not held for long.
constexpr int kConnectSeconds = 3;
constexpr int kAnswerSeconds = 5;

// Letters, digits, dots, hyphens and underscores only, which also turns away a user name before
// "@" and bracketed IPv6 addresses.
bool ValidHost(const std::string& host) {
    if (host.empty()) return false;
    for (char c : host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) return false;
    return true;
}
}  // namespace

std::optional<ServiceAddress> ServiceAddress::Parse(const std::string& url, std::string& problem) {
    ServiceAddress address;
    address.secure = url.rfind("https://", 0) == 0;
    const std::string scheme = address.secure ? "https://" : "http://";
    if (url.rfind(scheme, 0) != 0) {
        problem = "the address must start with http:// or https://";
        return std::nullopt;
    }
    // Set before the port is read, so a port given in the address replaces it.
    if (address.secure) address.port = 443;
    std::string rest = url.substr(scheme.size());
    const auto slash = rest.find('/');
    std::string hostPort = rest.substr(0, slash);
    if (slash != std::string::npos) {
        address.prefix = rest.substr(slash);
        while (!address.prefix.empty() && address.prefix.back() == '/') address.prefix.pop_back();
        // A "?" or "#" with no "/" before it ends up in the host or port and is refused there.
        if (address.prefix.find_first_of("?#") != std::string::npos) {
            problem = "the address cannot carry a query or a fragment";
            return std::nullopt;
        }
    }
    const auto colon = hostPort.rfind(':');
    address.host = hostPort.substr(0, colon);
    if (colon != std::string::npos) {
        const std::string port = hostPort.substr(colon + 1);
        auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), address.port);
        // Checking `end` refuses "80x", which from_chars alone would read as 80. An empty port, as
        // in "HOST:", fails as well.
        if (ec != std::errc() || end != port.data() + port.size() || address.port < 1 || address.port > 65535) {
            problem = "the port must be a number from 1 to 65535, not \"" + port + "\"";
            return std::nullopt;
        }
    }
    if (!ValidHost(address.host)) {
        problem = "the address names no host";
        return std::nullopt;
    }
    return address;
}

// The port is named even when it is the scheme's default.
std::string ServiceAddress::Origin() const { return (secure ? "https://" : "http://") + host + ":" + std::to_string(port); }
std::string ServiceAddress::Url() const { return Origin() + prefix; }

HttpWorker::HttpWorker(ServiceAddress address) : address_(std::move(address)), worker_([this] { Run(); }) {}

HttpWorker::~HttpWorker() {
    std::deque<Job> left;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        stopping_ = true;
        left.swap(jobs_);
    }
    wake_.notify_all();
    worker_.join();
    // These callbacks run on the destroying thread, after the worker has ended and with the lock
    // free.
    for (Job& job : left) {
        net::HttpResponse none;
        none.failure = "the game stopped before the request was sent";
        job.done(std::move(none));
    }
}

// `done` is called without a check, so it must not be empty.
void HttpWorker::Send(net::HttpRequest request, std::function<void(net::HttpResponse)> done) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        jobs_.push_back({std::move(request), std::move(done)});
    }
    wake_.notify_one();
}

void HttpWorker::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> hold(lock_);
            wake_.wait(hold, [this] { return stopping_ || !jobs_.empty(); });
            // Stopping is looked at before the queue, so no further job starts once the destructor
            // has begun.
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // The lock is free here, so Send does not wait for the network, and a callback may itself
        // call Send without deadlock.
        job.done(Exchange(job.request));
    }
}

net::HttpResponse HttpWorker::Exchange(const net::HttpRequest& request) {
    return ExchangeOnce(address_, request, ExchangeLimits{kConnectSeconds, kAnswerSeconds});
}

}  // namespace native
