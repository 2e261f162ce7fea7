#include <utility>

#include "server/support/HttpClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace server::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

struct HttpClient::State {
    asio::io_context io;
    // Built on io, so declared after it: members are destroyed in reverse order and the stream
    // goes first.
    std::optional<beast::tcp_stream> stream;
    beast::flat_buffer buffer;
};

HttpClient::HttpClient(unsigned short port) : state_(std::make_unique<State>()), port_(port) { Connect(); }
HttpClient::~HttpClient() = default;

void HttpClient::Connect() {
    state_->stream.emplace(state_->io);
    state_->buffer.clear();
    state_->stream->connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_));
}

namespace {
template <typename Stream>
HttpAnswer ReadAnswer(Stream& stream, beast::flat_buffer& buffer) {
    HttpAnswer answer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    beast::error_code error;
    stream.expires_after(std::chrono::seconds(30));
    http::read(stream, buffer, parser, error);
    // Status 0 tells Send to try again on a new connection.
    if (error) return answer;
    auto& response = parser.get();
    answer.status = static_cast<int>(response.result_int());
    for (const auto& field : response) {
        std::string name(field.name_string());
        // The cast to unsigned char is needed because tolower is undefined for negative char
        // values.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        answer.headers[name] = std::string(field.value());
    }
    answer.body = response.body();
    return answer;
}
}  // namespace

HttpAnswer HttpClient::Send(const std::string& method, const std::string& target, const std::string& body,
                            const std::map<std::string, std::string>& headers) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        http::request<http::string_body> request(http::string_to_verb(method), target, 11);
        request.set(http::field::host, "127.0.0.1");
        if (!body.empty()) request.set(http::field::content_type, "application/json");
        for (const auto& [name, value] : headers) request.set(name, value);
        request.body() = body;
        // Derives Content-Length from the body, so it has to follow the body assignment.
        request.prepare_payload();
        beast::error_code error;
        state_->stream->expires_after(std::chrono::seconds(30));
        http::write(*state_->stream, request, error);
        HttpAnswer answer;
        if (!error) answer = ReadAnswer(*state_->stream, state_->buffer);
        if (answer.status != 0) {
            if (answer.headers["connection"] == "close") Connect();
            return answer;
        }
        Connect();  // the server closed a kept-alive connection: once more on a fresh one
    }
    return HttpAnswer{};
}

HttpAnswer HttpClient::SendRaw(const std::string& bytes) {
    beast::error_code error;
    asio::write(state_->stream->socket(), asio::buffer(bytes), error);
    HttpAnswer answer = ReadAnswer(*state_->stream, state_->buffer);
    // Reconnects whatever came back, so the next call doesn't start on a stream the raw bytes may
    // have left half-parsed.
    Connect();
    return answer;
}

}  // namespace server::testing
