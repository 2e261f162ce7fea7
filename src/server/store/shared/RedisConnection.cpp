/*
 * Talks to one Redis server over a blocking hiredis connection and copies each reply into an owned
 * value. Commands first collect in hiredis's output buffer, and reading the first reply sends what
 * is there, which is how pipeline gets a batch across together. A failed connect, append or read
 * throws StoreUnreachable, while an error the server answers with is returned as an ordinary reply
 * for the caller to check.
 */
#include "server/store/shared/RedisConnection.h"

#include "server/store/shared/StoreErrors.h"

#include <hiredis.h>

#include <charconv>
#include <stdexcept>

namespace server::shared {

namespace {

// Arrays are copied recursively. A type without a case here, nil among them, leaves the kind at
// Nil.
RedisReply copyOf(const redisReply* r) {
    RedisReply out;
    switch (r->type) {
        case REDIS_REPLY_INTEGER:
            out.kind = RedisReply::Kind::Integer;
            out.integer = r->integer;
            break;
        case REDIS_REPLY_STRING:
            out.kind = RedisReply::Kind::Text;
            // Assigned by length, so zero bytes inside a value survive.
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_STATUS:
            out.kind = RedisReply::Kind::Status;
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_ERROR:
            out.kind = RedisReply::Kind::Error;
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_ARRAY:
            out.kind = RedisReply::Kind::Array;
            out.items.reserve(r->elements);
            for (std::size_t i = 0; i < r->elements; ++i) out.items.push_back(copyOf(r->element[i]));
            break;
        default:
            break;
    }
    return out;
}

} // namespace

RedisEndpoint parseEndpoint(std::string_view text) {
    // The last colon splits, so "::1:6379" gives host "::1" and port 6379.
    const auto colon = text.rfind(':');
    RedisEndpoint e;
    if (colon == std::string_view::npos || colon == 0)
        throw std::invalid_argument("\"" + std::string(text) + "\" is not HOST:PORT");
    e.host = std::string(text.substr(0, colon));
    const auto portText = text.substr(colon + 1);
    const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), e.port);
    // The number must use up the whole text: "6379x" stops at the x and is refused.
    if (ec != std::errc() || end != portText.data() + portText.size() || e.port < 1 || e.port > 65535)
        throw std::invalid_argument("\"" + std::string(text) + "\" has no port from 1 to 65535");
    return e;
}

std::vector<RedisEndpoint> parseEndpoints(std::string_view text) {
    std::vector<RedisEndpoint> out;
    while (!text.empty()) {
        const auto comma = text.find(',');
        // Without a comma the length is npos, which takes all the rest. An empty entry between two
        // commas throws, but one trailing comma just ends the loop.
        out.push_back(parseEndpoint(text.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    if (out.empty()) throw std::invalid_argument("no Redis address given");
    return out;
}

RedisConnection::RedisConnection(const RedisEndpoint& where, int timeoutMs) : where_(where) {
    // 2,500 ms becomes 2 s and 500,000 microseconds.
    const timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    c_ = redisConnectWithTimeout(where.host.c_str(), where.port, timeout);
    if (c_ == nullptr || c_->err != 0) {
        // The message is copied before the context that holds it is freed. A throwing constructor
        // runs no destructor, so the context has to be freed here.
        const std::string message = c_ ? c_->errstr : "out of memory";
        redisFree(c_);
        c_ = nullptr;
        throw StoreUnreachable("Redis " + where.text() + ": " + message);
    }
    // A reply that never comes is a lost server, not a request held forever.
    redisSetTimeout(c_, timeout);
}

RedisConnection::~RedisConnection() { redisFree(c_); }

void RedisConnection::append(const RedisCommand& args) {
    std::vector<const char*> argv;
    std::vector<std::size_t> lens;
    argv.reserve(args.size());
    lens.reserve(args.size());
    for (const auto& a : args) {
        argv.push_back(a.data());
        lens.push_back(a.size());
    }
    if (redisAppendCommandArgv(c_, static_cast<int>(args.size()), argv.data(), lens.data()) != REDIS_OK)
        lost("send");
}

RedisReply RedisConnection::read() {
    void* raw = nullptr;
    if (redisGetReply(c_, &raw) != REDIS_OK || raw == nullptr) lost("reply");
    auto* reply = static_cast<redisReply*>(raw);
    RedisReply out = copyOf(reply);
    freeReplyObject(reply);
    return out;
}

RedisReply RedisConnection::command(const RedisCommand& args) {
    append(args);
    return read();
}

std::vector<RedisReply> RedisConnection::pipeline(const std::vector<RedisCommand>& commands) {
    for (const auto& c : commands) append(c);
    std::vector<RedisReply> out;
    out.reserve(commands.size());
    // Replies arrive in the order of the commands. One left unread would be taken for the answer
    // to the next command on this connection.
    for (std::size_t i = 0; i < commands.size(); ++i) out.push_back(read());
    return out;
}

void RedisConnection::lost(const char* what) {
    throw StoreUnreachable("Redis " + where_.text() + ": " + what + ": " + (c_->errstr[0] ? c_->errstr : "connection lost"));
}

} // namespace server::shared
