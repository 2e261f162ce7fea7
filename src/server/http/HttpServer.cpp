// Asio wants std::exchange and friends before its own headers under GCC 12 in C++20.
#include <utility>

#include "server/http/HttpServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <nlohmann/json.hpp>

#include <thread>
#include <vector>

#include "server/Log.h"

namespace server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

std::string ErrorBody(const char* code, const std::string& message) {
    return nlohmann::json{{"error", {{"code", code}, {"message", message}}}}.dump();
}

// One connection, going round from ReadNext through OnRead and Answer to Send and back. Each
// pending handler holds a shared_ptr to the session, so it lives as long as a read, a call or a
// write is under way and goes when the last handler lets go.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, Api& api, const StaticFiles* files, const HttpSettings& settings,
            asio::thread_pool& writers)
        : stream_(std::move(socket)), api_(api), files_(files), settings_(settings), writers_(writers) {
        beast::error_code ignored;
        // The peer may already have gone; the overload with an error code does not throw then. The
        // text is kept, so log lines can still name the client after the socket is closed.
        const auto endpoint = stream_.socket().remote_endpoint(ignored);
        address_ = ignored ? "unknown" : endpoint.address().to_string();
    }

    void Start() { ReadNext(); }

private:
    void ReadNext() {
        // A Beast parser serves a single message, so each request gets a new one. buffer_ stays,
        // because it may already hold the start of the next request.
        parser_.emplace();
        parser_->body_limit(settings_.bodyLimit);
        // One deadline for the whole request, and for the idle wait before it on a kept-alive
        // connection.
        stream_.expires_after(settings_.timeout);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnRead(error); });
    }

    void OnRead(beast::error_code error) {
        // The client has left or run out of time, so no answer is sent. Bytes still in the buffer
        // show that something had arrived; an idle connection that expires is closed without a log
        // line.
        if (error == http::error::end_of_stream || error == beast::error::timeout || error == asio::error::eof ||
            error == asio::error::connection_reset || error == asio::error::operation_aborted) {
            if (error == beast::error::timeout && buffer_.size() > 0) {
                LogLine("closed a connection from " + address_ + ": a request took too long to arrive");
            }
            Close();
            return;
        }
        // The rest of the body is still unread on the connection, so it cannot carry another
        // request; SendError closes it after the answer.
        if (error == http::error::body_limit) {
            SendError(http::status::payload_too_large, "too_large",
                      "a body over " + std::to_string(settings_.bodyLimit / 1024) + " KiB is not read");
            return;
        }
        if (error) {
            SendError(http::status::bad_request, "bad_request", "malformed HTTP request: " + error.message());
            return;
        }
        Answer(parser_->release());
    }

    // The version is fixed at 11 (HTTP/1.1), since a request that failed to parse may have none to
    // copy. With keep_alive off, Send closes the connection once the error is written.
    void SendError(http::status status, const char* code, const std::string& message) {
        LogLine("refused " + std::to_string(static_cast<int>(status)) + " " + code + " from " + address_ + ": " +
                message);
        auto response = std::make_shared<http::response<http::string_body>>(status, 11);
        response->set(http::field::content_type, "application/json");
        response->body() = ErrorBody(code, message);
        response->keep_alive(false);
        response->prepare_payload();
        Send(response);
    }

    // Sorts a request four ways: a file, a submit given to offloadSubmits, a read answered here,
    // or another call run on the writers. Whichever thread computes the answer, it is written from
    // the connection's own loop.
    void Answer(http::request<http::string_body> request) {
        const std::string target(request.target());
        // "/v1" and "/v1/scores" belong to the API, "/v10" does not.
        const bool api = target.rfind("/v1/", 0) == 0 || target == "/v1";
        if (!api && files_) {
            ServeFile(request);
            return;
        }
        ApiRequest call;
        call.method = std::string(request.method_string());
        call.target = target;
        call.body = std::move(request.body());
        call.player = std::string(request["X-Player"]);
        call.signature = std::string(request["X-Signature"]);
        call.origin = std::string(request[http::field::origin]);
        call.address = address_;
        // Taken out now, because the answer may be made after this request object is gone.
        const unsigned version = request.version();
        const bool keepAlive = request.keep_alive();
        // The query is cut off before the comparison, so "/v1/scores?a=1" counts as a submit too;
        // without a "?" the whole target is compared.
        if (api && settings_.offloadSubmits && call.method == "POST" &&
            target.substr(0, target.find('?')) == "/v1/scores") {
            settings_.offloadSubmits([self = shared_from_this(), call = std::move(call), version, keepAlive] {
                ApiResponse answer = self->api_.Handle(call);
                // The stream belongs to its loop's thread, so the answer is posted back there
                // instead of being written from the thread that ran the call.
                asio::post(self->stream_.get_executor(), [self, answer = std::move(answer), version, keepAlive]() mutable {
                    self->Reply(std::move(answer), version, keepAlive);
                });
            });
            return;
        }
        if (!api) {
            ApiResponse answer;
            answer.status = 404;
            // The target is the client's and may be long, so the answer shows at most 100
            // characters of it and the log 200.
            answer.body = ErrorBody("not_found", "nothing is served at " + target.substr(0, 100));
            LogLine("refused 404 not_found " + call.method + " " + target.substr(0, 200) + " from " + address_);
            Reply(std::move(answer), version, keepAlive);
        } else if (request.method() == http::verb::get || request.method() == http::verb::options) {
            // Runs on the loop's own thread, so the other connections of that loop wait while
            // Handle works.
            Reply(api_.Handle(call), version, keepAlive);
        } else {
            // A write waits for its commit to reach the disk: it waits on a pool of its own, so
            // the reads go on meanwhile and many writes share one commit.
            asio::post(writers_, [self = shared_from_this(), call = std::move(call), version, keepAlive]() mutable {
                ApiResponse answer = self->api_.Handle(call);
                asio::post(self->stream_.get_executor(),
                           [self, answer = std::move(answer), version, keepAlive]() mutable {
                               self->Reply(std::move(answer), version, keepAlive);
                           });
            });
        }
    }

    // Must run on the connection's loop, since it ends in Send. The answer's own headers are set
    // after the default content type, so a Content-Type among them replaces it.
    void Reply(ApiResponse answer, unsigned version, bool keepAlive) {
        auto response =
            std::make_shared<http::response<http::string_body>>(static_cast<http::status>(answer.status), version);
        if (!answer.body.empty()) response->set(http::field::content_type, "application/json");
        for (const auto& [name, value] : answer.headers) response->set(name, value);
        response->body() = std::move(answer.body);
        response->keep_alive(keepAlive);
        // Works out Content-Length from the body, so it has to come after the body is set.
        response->prepare_payload();
        Send(response);
    }

    void ServeFile(const http::request<http::string_body>& request) {
        if (request.method() != http::verb::get && request.method() != http::verb::head) {
            SendError(http::status::method_not_allowed, "method_not_allowed", "the site is read with GET or HEAD");
            return;
        }
        const std::string target(request.target());
        // Resolve takes a path without its query.
        const std::string path = target.substr(0, target.find('?'));
        const std::optional<StaticFile> file = files_->Resolve(path, std::string(request[http::field::accept_encoding]));
        http::file_body::value_type body;
        beast::error_code error;
        // Opened before the status is chosen, so a file that vanished after Resolve still gives a
        // 404 and not a broken 200.
        if (file) body.open(file->file.c_str(), beast::file_mode::scan, error);
        // A path not allowed, a missing file and one that will not open look the same to the
        // client.
        if (!file || error) {
            auto response = std::make_shared<http::response<http::string_body>>(http::status::not_found, request.version());
            response->set(http::field::content_type, "text/plain; charset=utf-8");
            response->body() = "not found\n";
            response->keep_alive(request.keep_alive());
            response->prepare_payload();
            Send(response);
            return;
        }
        // Read before body is moved into the response.
        const auto size = body.size();
        auto response = std::make_shared<http::response<http::file_body>>(
            std::piecewise_construct, std::make_tuple(std::move(body)), std::make_tuple(http::status::ok, request.version()));
        response->set(http::field::content_type, file->contentType);
        // The same URL can give plain, br or gzip bytes, so a cache must keep them apart by this
        // request header.
        response->set(http::field::vary, "Accept-Encoding");
        if (!file->contentEncoding.empty()) response->set(http::field::content_encoding, file->contentEncoding);
        response->content_length(size);
        response->keep_alive(request.keep_alive());
        // HEAD gets the headers GET would have, the file's length included, but an empty body. The
        // file response is only the source of those headers and is never sent.
        if (request.method() == http::verb::head) {
            auto head = std::make_shared<http::response<http::empty_body>>(http::status::ok, request.version());
            head->base() = response->base();
            head->content_length(size);
            head->keep_alive(request.keep_alive());
            Send(head);
            return;
        }
        Send(response);
    }

    // The handler holds the message as well as the session, because async_write only refers to it
    // and it must outlive the write. The deadline is set once for the whole message, so a large
    // file has to go out within it. Only after the write does the next read start, which keeps the
    // answers in the order of the requests.
    template <typename Message>
    void Send(std::shared_ptr<Message> message) {
        stream_.expires_after(settings_.timeout);
        http::async_write(stream_, *message,
                          [self = shared_from_this(), message](beast::error_code error, std::size_t) {
                              if (error || !message->keep_alive()) {
                                  self->Close();
                                  return;
                              }
                              self->ReadNext();
                          });
    }

    void Close() {
        beast::error_code ignored;
        // Tells the client that no more bytes will come before the socket is closed. Errors are
        // ignored, as the client may have gone first.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.close();
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    Api& api_;
    const StaticFiles* files_;
    // Refers to the settings in HttpServer::State, which must outlive the session.
    const HttpSettings& settings_;
    asio::thread_pool& writers_;
    std::string address_;
};

}  // namespace

// One event loop per thread, each connection on one of them: a request is read, answered
// and written by the same thread, with no hand-over between threads (which, with one shared
// loop, cost more than the answers themselves).
struct HttpServer::State {
    // The parameter is moved from in this list, so later members read this->settings; that works
    // because settings is declared before loops and writers.
    State(Api& api, const StaticFiles* files, HttpSettings settings)
        : api(api), files(files), settings(std::move(settings)), loops(MakeLoops(this->settings.threads)),
          acceptor(*loops.front()), signals(*loops.front()), writers(this->settings.writerThreads) {}

    static std::vector<std::unique_ptr<asio::io_context>> MakeLoops(unsigned count) {
        std::vector<std::unique_ptr<asio::io_context>> made;
        // At least one loop is made even for a count of 0, since the acceptor and the signals live
        // on the front one. The hint 1 tells Asio that a single thread runs each loop.
        for (unsigned i = 0; i < std::max(1u, count); ++i) made.push_back(std::make_unique<asio::io_context>(1));
        return made;
    }

    // Gives connections to the loops in turn: with 4 loops the fifth goes to the first again. The
    // new socket is tied to the chosen loop, while the accepting itself stays on the front one.
    void Accept() {
        asio::io_context& loop = *loops[next++ % loops.size()];
        acceptor.async_accept(loop, [this](beast::error_code error, tcp::socket socket) {
            // An aborted accept ends the chain. After another error there is no session, but the
            // next accept is still started.
            if (error == asio::error::operation_aborted) return;
            if (!error) std::make_shared<Session>(std::move(socket), api, files, settings, writers)->Start();
            Accept();
        });
    }

    Api& api;
    const StaticFiles* files;
    HttpSettings settings;
    // Members are destroyed from the last up: writers joins its threads while the loops they post
    // to still exist, and the loops drop their sessions while settings and files are still there.
    std::vector<std::unique_ptr<asio::io_context>> loops;
    std::size_t next = 0;
    tcp::acceptor acceptor;
    asio::signal_set signals;
    asio::thread_pool writers;
};

HttpServer::HttpServer(Api& api, const StaticFiles* files, HttpSettings settings)
    : state_(std::make_unique<State>(api, files, std::move(settings))) {
    beast::error_code error;
    const auto address = asio::ip::make_address(state_->settings.address, error);
    if (error) throw std::runtime_error("--listen: " + state_->settings.address + " is not an address");
    const tcp::endpoint endpoint(address, state_->settings.port);
    tcp::acceptor& acceptor = state_->acceptor;
    // Each step runs only if the one before it succeeded, so the error reported below is the first
    // one. reuse_address must be set before bind to have an effect on it.
    acceptor.open(endpoint.protocol(), error);
    if (!error) acceptor.set_option(asio::socket_base::reuse_address(true), error);
    if (!error) acceptor.bind(endpoint, error);
    if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        throw std::runtime_error("cannot listen on " + state_->settings.address + ":" +
                                 std::to_string(state_->settings.port) + ": " + error.message());
    }
}

HttpServer::~HttpServer() = default;

// Asks the socket and not the settings, so port 0 gives the port the system picked.
std::uint16_t HttpServer::Port() const { return state_->acceptor.local_endpoint().port(); }

// The calling thread runs the front loop and each other loop gets a thread: 4 loops make 3 new
// threads. It returns only when all of them have stopped.
void HttpServer::Run() {
    state_->Accept();
    // Loops with nothing to do yet must not return before Stop.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> busy;
    for (auto& loop : state_->loops) busy.push_back(asio::make_work_guard(*loop));
    std::vector<std::thread> pool;
    for (std::size_t i = 1; i < state_->loops.size(); ++i) pool.emplace_back([this, i] { state_->loops[i]->run(); });
    state_->loops.front()->run();
    for (std::thread& thread : pool) thread.join();
}

// Does not wait: handlers and writes still queued are left unrun, so their clients get no answer.
// Run returns once the handlers now running are done.
void HttpServer::Stop() {
    for (auto& loop : state_->loops) loop->stop();
    state_->writers.stop();
}

void HttpServer::StopOnSignals() {
    state_->signals.add(SIGINT);
    state_->signals.add(SIGTERM);
    // Asio runs this as an ordinary handler on the front loop, not inside the signal handler, so
    // Stop may take locks. It fires only while Run is going.
    state_->signals.async_wait([this](beast::error_code error, int) {
        if (!error) Stop();
    });
}

}  // namespace server
