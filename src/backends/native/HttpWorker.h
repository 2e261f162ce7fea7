#pragma once
// Requests to one HTTP service, made one after another on a worker thread of their own so
// that the frame never waits on the network; the answers' callbacks run on the worker. Requests still queued when the
// worker goes are answered as not sent.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/net/Http.h"

namespace native {

struct ServiceAddress {
    bool secure = false;  // https
    std::string host;
    int port = 80;
    std::string prefix;  // a path the service's root sits under, without a trailing "/"

    // "http[s]://HOST[:PORT][/PREFIX]"; nothing, with the reason in problem, for anything else.
    static std::optional<ServiceAddress> Parse(const std::string& url, std::string& problem);
    std::string Origin() const;  // scheme, host and port
    std::string Url() const;
};

class HttpWorker : public net::HttpTransport {
public:
    explicit HttpWorker(ServiceAddress address);
    ~HttpWorker() override;

    void Send(net::HttpRequest request, std::function<void(net::HttpResponse)> done) override;
    std::string Describe() const override { return address_.Url(); }

private:
    struct Job {
        net::HttpRequest request;
        std::function<void(net::HttpResponse)> done;
    };
    void Run();
    net::HttpResponse Exchange(const net::HttpRequest& request);

    ServiceAddress address_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread worker_;  // last: started once everything it reads is made
};

}  // namespace native
