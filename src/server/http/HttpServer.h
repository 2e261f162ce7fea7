#pragma once
// HTTP/1.1 for the leaderboard and the static site: one session per connection, every read
// and write under a deadline (a slow client is cut off), bodies over 16 KiB refused, keep-alive,
// and a pool of threads that run the calls.
#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>

#include "server/api/Api.h"
#include "server/http/StaticFiles.h"

namespace server {

struct HttpSettings {
    std::string address = "127.0.0.1";
    std::uint16_t port = 8080;  // 0: a free port, see HttpServer::Port
    unsigned threads = 4;          // read requests and the network
    unsigned writerThreads = 128;  // requests that write: each waits for a shared commit
    std::chrono::milliseconds timeout{10'000};  // for each read or write, and a kept-alive wait
    // A game's record (64 KiB at most, a third more in base64) and the submit around it.
    std::size_t bodyLimit = 96 * 1024;
    // Where a submit is answered when set: a submit waits for its game's replay, and must not
    // hold a thread that answers the board's reads meanwhile.
    std::function<void(std::function<void()>)> offloadSubmits;
};

class HttpServer {
public:
    // Binds at once; throws std::runtime_error when the address cannot be had.
    HttpServer(Api& api, const StaticFiles* files, HttpSettings settings);
    ~HttpServer();
    std::uint16_t Port() const;
    // Serves on the pool until Stop; Stop may be called from any thread or a signal's handler
    // set up through StopOnSignals.
    void Run();
    void Stop();
    // SIGINT and SIGTERM stop the server.
    void StopOnSignals();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace server
