#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace server::shared {

// One row set from PostgreSQL, read as text.
class PgResult {
public:
    explicit PgResult(pg_result* r);
    int rows() const;
    bool isNull(int row, int col) const;
    std::string_view text(int row, int col) const;
    std::int64_t int64(int row, int col) const;
    int affected() const;

private:
    std::shared_ptr<pg_result> r_;
};

// A parameter: text, or SQL NULL.
using PgParam = std::optional<std::string>;

// One blocking connection. Statements are prepared once per connection and every value
// travels as a bound parameter, never inside the SQL text. Writes are synchronous commits
// (the server's setting is forced on for this session): a commit that returns is on disk.
class PgConnection {
public:
    // Throws StoreUnreachable when the server cannot be reached.
    explicit PgConnection(const std::string& conninfo);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Statements without parameters (the schema, BEGIN/COMMIT).
    PgResult exec(const std::string& sql);
    // A named statement, prepared on this connection at its first use.
    PgResult run(const std::string& name, const std::string& sql, const std::vector<PgParam>& params);

    // COPY ... FROM STDIN: `next` fills a buffer with rows in COPY's text format and returns
    // false when there are no more.
    void copyIn(const std::string& copySql, const std::function<bool(std::string&)>& next);

    // Runs f between BEGIN and COMMIT, rolling back when it throws.
    template <typename F>
    decltype(auto) transaction(F&& f) {
        exec("BEGIN");
        try {
            if constexpr (std::is_void_v<decltype(f())>) {
                f();
                exec("COMMIT");
            } else {
                auto result = f();
                exec("COMMIT");
                return result;
            }
        } catch (...) {
            rollbackQuietly();
            throw;
        }
    }

private:
    PgResult check(pg_result* r);
    [[noreturn]] void fail(const std::string& what, pg_result* r);
    void rollbackQuietly();

    pg_conn* conn_ = nullptr;
    std::vector<std::string> prepared_;
};

} // namespace server::shared
