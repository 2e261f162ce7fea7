#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct redisContext;
struct redisReply;

namespace server::shared {

// Where a Redis listens.
struct RedisEndpoint {
    std::string host;
    int port = 0;
    bool operator==(const RedisEndpoint&) const = default;
    std::string text() const { return host + ":" + std::to_string(port); }
};

// "HOST:PORT"; throws std::invalid_argument with a message that names the text.
RedisEndpoint parseEndpoint(std::string_view text);
// "HOST:PORT,HOST:PORT,..."
std::vector<RedisEndpoint> parseEndpoints(std::string_view text);

// One reply, owned (a copy of hiredis's tree, so it outlives the context that read it).
struct RedisReply {
    enum class Kind { Nil, Integer, Text, Status, Error, Array };
    Kind kind = Kind::Nil;
    std::int64_t integer = 0;
    std::string text;  // Text, Status and Error
    std::vector<RedisReply> items;

    bool isError() const { return kind == Kind::Error; }
    bool isNil() const { return kind == Kind::Nil; }
};

using RedisCommand = std::vector<std::string>;

// One blocking connection (hiredis). Commands go as argument vectors, so no value is ever
// parsed as part of a command's syntax.
class RedisConnection {
public:
    // Throws StoreUnreachable when the server cannot be reached in time.
    RedisConnection(const RedisEndpoint& where, int timeoutMs = 2000);
    ~RedisConnection();
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    RedisReply command(const RedisCommand& args);
    // Sends every command, then reads every reply: one round trip for the batch.
    std::vector<RedisReply> pipeline(const std::vector<RedisCommand>& commands);

    const RedisEndpoint& endpoint() const { return where_; }

private:
    void append(const RedisCommand& args);
    RedisReply read();
    [[noreturn]] void lost(const char* what);

    RedisEndpoint where_;
    redisContext* c_ = nullptr;
};

} // namespace server::shared
