// The desktop's HTTP transport: requests made on its worker thread against a real server on
// a free loopback port, answers (status, body, Retry-After) or the reason none came, and the
// addresses it takes. (The suite's name puts it among the thread-sanitized tests.)
#include <gtest/gtest.h>

#include <httplib.h>

#include <future>
#include <thread>

#include "backends/native/HttpExchange.h"
#include "backends/native/HttpWorker.h"

namespace {

// A real server for the length of a test: the constructor binds, starts the listening thread and
// waits until it runs, and the destructor ends both. The handlers are registered before listening
// starts.
class HttpServerOnAFreePort {
public:
    HttpServerOnAFreePort() {
        server.Post("/v1/echo", [](const httplib::Request& request, httplib::Response& response) {
            // Sends back what arrived, joined by bars, so one string comparison covers a custom
            // header, the content type and the body.
            response.set_content(request.get_header_value("X-Player") + "|" + request.get_header_value("Content-Type") + "|" + request.body,
                                 "text/plain");
        });
        // Registered under /root, so it is reached only if the worker puts the path of its service
        // address before the request's own path.
        server.Get("/root/v1/busy", [](const httplib::Request&, httplib::Response& response) {
            response.status = 429;
            response.set_header("Retry-After", "12");
            response.set_content("{}", "application/json");
        });
        server.Get("/v1/chunked", [](const httplib::Request&, httplib::Response& response) {
            // The body leaves in two pieces of 7 and 6 bytes, neither of them complete JSON, and
            // done() closes the chunked answer. A client that stopped after the first piece would
            // return half a document.
            response.set_chunked_content_provider("application/json", [](std::size_t, httplib::DataSink& sink) {
                sink.write("{\"top\":", 7);
                sink.write("[1,2]}", 6);
                sink.done();
                return true;
            });
        });
        // Binding comes before the thread starts, so the port is known here and the system picks
        // one that is free.
        port = server.bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks until the server stops, hence a thread of its own. Waiting for
        // is_running keeps a test from sending its request before the server is up.
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
    }
    ~HttpServerOnAFreePort() {
        // Stopping makes the blocked listen call return, and only then can the join finish.
        // Destroying a thread that was never joined would end the whole program.
        server.stop();
        thread.join();
    }
    httplib::Server server;
    int port = 0;
    std::thread thread;
};

// Turns the callback into a plain return value by waiting on a future. There is no time limit
// here, so a worker that never called back would hang the test.
net::HttpResponse Exchange(native::HttpWorker& worker, net::HttpRequest request) {
    std::promise<net::HttpResponse> answered;
    const auto caller = std::this_thread::get_id();
    std::thread::id answeredOn;
    worker.Send(std::move(request), [&](net::HttpResponse response) {
        // Stored before set_value, whose hand-over to get() makes this write visible to the
        // waiting thread without a lock.
        answeredOn = std::this_thread::get_id();
        answered.set_value(std::move(response));
    });
    net::HttpResponse response = answered.get_future().get();
    EXPECT_NE(answeredOn, caller) << "answers come from the worker";
    return response;
}

// A refused address fails the test with its reason but does not stop it: the caller then gets a
// default-made address.
native::ServiceAddress Address(const std::string& url) {
    std::string problem;
    auto address = native::ServiceAddress::Parse(url, problem);
    EXPECT_TRUE(address) << problem;
    return address.value_or(native::ServiceAddress{});
}

TEST(ServiceThreadsHttp, RequestsGoFromTheWorkerWithTheirHeadersAndBodyAndAnswersComeBackWhole) {
    HttpServerOnAFreePort server;
    native::HttpWorker worker(Address("http://127.0.0.1:" + std::to_string(server.port)));
    // The request names only X-Player, so the application/json expected in the echo has to be
    // added by the transport.
    net::HttpResponse echo = Exchange(worker, {"POST", "/v1/echo", R"({"a":1})", {{"X-Player", "p1"}}});
    EXPECT_EQ(echo.status, 200);
    EXPECT_EQ(echo.body, R"(p1|application/json|{"a":1})");

    // The address ends in a slash and the request path starts with one; they must meet as
    // /root/v1/busy, the path the server knows.
    native::HttpWorker prefixed(Address("http://127.0.0.1:" + std::to_string(server.port) + "/root/"));
    net::HttpResponse busy = Exchange(prefixed, {"GET", "/v1/busy", "", {}});
    EXPECT_EQ(busy.status, 429);
    // The header's text "12" arrives as a number.
    EXPECT_EQ(busy.retryAfter, 12.0);
}

TEST(ServiceThreadsHttp, AChunkedAnswerComesBackWhole) {
    HttpServerOnAFreePort server;
    native::HttpWorker worker(Address("http://127.0.0.1:" + std::to_string(server.port)));
    net::HttpResponse top = Exchange(worker, {"GET", "/v1/chunked", "", {}});
    EXPECT_EQ(top.status, 200);
    EXPECT_EQ(top.body, R"({"top":[1,2]})");
}

TEST(ServiceThreadsHttp, AnHttpsServerWhoseCertificateNoAuthoritySignedIsRefused) {
    // A certificate of its own (tests/data/tls: made for this test alone, its key no secret).
    httplib::SSLServer server(MATCH3_TEST_DATA "/tls/self-signed.crt", MATCH3_TEST_DATA "/tls/self-signed.key");
    // This handler would answer normally, so a missing answer below comes from the connection
    // being refused and not from an unknown path.
    server.Get("/v1/anything", [](const httplib::Request&, httplib::Response& response) { response.set_content("{}", "application/json"); });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
    native::HttpWorker worker(Address("https://127.0.0.1:" + std::to_string(port)));
    net::HttpResponse none = Exchange(worker, {"GET", "/v1/anything", "", {}});
    // The server is stopped and its thread joined before the results are looked at, as this test
    // has no helper object to do it on the way out.
    server.stop();
    serving.join();
    EXPECT_FALSE(none.Reached());
    EXPECT_NE(none.failure.find("certificate was refused"), std::string::npos) << none.failure;
}

// Feeds raw bytes straight to the parser, with no socket, so that answers a proper server would
// not send can be tried too.
TEST(ServiceThreadsHttp, AnswersAreReadByTheirLengthOrChunksAndACutOrForeignOneIsRefused) {
    struct Case {
        const char* raw;
        int status;  // 0: refused
        // The expected body when the answer is read, or the expected reason when the status is 0.
        const char* bodyOrProblem;
    };
    // A stated length wins over what follows it: with 5, "hello and more" gives "hello". Header
    // names match in any case, and spaces around the value are ignored. Chunk sizes are
    // hexadecimal, so A announces the ten digits after it. With neither length nor chunks, the
    // body is everything up to the end.
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}", 200, "{}"},
        {"HTTP/1.1 200 OK\r\ncontent-length:  5 \r\n\r\nhello and more", 200, "hello"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\nA\r\n0123456789\r\n0\r\n\r\n", 200, "abc0123456789"},
        {"HTTP/1.0 404 Not Found\r\n\r\nuntil closed", 404, "until closed"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort", 0, "the answer ended inside its body"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", 0, "the answer ended inside its body"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 0, "the answer's chunks are broken"},
        {"HTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\n", 0, "the answer's length is not a number"},
        {"HTTP/1.1 200 OK\r\nContent-Le", 0, "the answer ended inside its headers"},
        {"SSH-2.0-OpenSSH\r\n\r\n", 0, "the answer is not HTTP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        net::HttpResponse answer;
        std::string problem;
        const bool read = native::ParseAnswer(c.raw, answer, problem);
        EXPECT_EQ(read, c.status != 0);
        // On a refusal the answer's fields are left out of the comparison, and only the reason is
        // checked.
        EXPECT_EQ(read ? answer.status : 0, c.status);
        EXPECT_EQ(read ? answer.body : problem, c.bodyOrProblem);
    }
}

TEST(ServiceThreadsHttp, AServiceThatIsNotThereIsAnAnswerOfNoneWithTheReason) {
    int port = 0;
    {
        // The inner block ends the server's life before the worker is made; only the port number
        // is carried out of it.
        HttpServerOnAFreePort gone;  // a port that was free a moment ago, and is closed now
        port = gone.port;
    }
    native::HttpWorker worker(Address("http://127.0.0.1:" + std::to_string(port)));
    net::HttpResponse none = Exchange(worker, {"GET", "/v1/anything", "", {}});
    EXPECT_FALSE(none.Reached());
    EXPECT_NE(none.failure.find("no answer from http://127.0.0.1:" + std::to_string(port)), std::string::npos) << none.failure;
}

TEST(ServiceThreadsHttp, OnlyAnHttpAddressWithAHostIsTaken) {
    struct Case {
        const char* url;
        const char* problem;  // "" when taken
        const char* shown;
    };
    // A missing port is filled in from the scheme, 80 for http and 443 for https, and a slash at
    // the end of the path is dropped. 99999 fails for being above 65535, and 80x because digits
    // must make up the whole port.
    const Case cases[] = {
        {"http://127.0.0.1:8080", "", "http://127.0.0.1:8080"},
        {"http://localhost", "", "http://localhost:80"},
        {"https://scores.example.org/game/", "", "https://scores.example.org:443/game"},
        {"ftp://127.0.0.1", "the address must start with http:// or https://", ""},
        {"127.0.0.1:8080", "the address must start with http:// or https://", ""},
        {"http://:8080", "the address names no host", ""},
        {"http://127.0.0.1:99999", "the port must be a number from 1 to 65535, not \"99999\"", ""},
        {"http://127.0.0.1:80x", "the port must be a number from 1 to 65535, not \"80x\"", ""},
        {"http://host/path?x=1", "the address cannot carry a query or a fragment", ""},
        {"http://a b", "the address names no host", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::string problem;
        auto address = native::ServiceAddress::Parse(c.url, problem);
        // An accepted address must leave the reason empty, so this one comparison covers both
        // outcomes.
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(address ? address->Url() : "", c.shown);
    }
}

}  // namespace
