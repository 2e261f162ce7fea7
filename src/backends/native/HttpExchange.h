#pragma once
// One HTTP/1.1 request and its answer over a connection of its own (closed after the answer),
// made on the calling thread: what the worker runs for each request. Plain sockets for http;
// an https address goes through the system's TLS library, loaded at its first use so that a
// game that never goes online (or goes to plain http) never maps it.
#include <string>

#include "engine/net/Http.h"

namespace native {

struct ServiceAddress;

struct ExchangeLimits {
    int connectSeconds = 3;
    int answerSeconds = 5;  // for each read and write
};

net::HttpResponse ExchangeOnce(const ServiceAddress& address, const net::HttpRequest& request, const ExchangeLimits& limits);

// The answer in `raw` (status line, headers, then the body: whole, by Content-Length, or
// chunked); false with the reason in problem when it is no HTTP answer or is cut short.
bool ParseAnswer(const std::string& raw, net::HttpResponse& answer, std::string& problem);

}  // namespace native
