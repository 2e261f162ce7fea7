#pragma once
// Statements prepared once per connection and reused: preparing costs more than running the
// small statements a submit makes. Keyed by the SQL text's address (string literals).
#include <unordered_map>

#include "engine/sqlite/Database.h"

namespace server {

class StatementCache {
public:
    explicit StatementCache(sqlite::Connection& connection) : connection_(connection) {}

    // A statement ready for fresh bindings, reset again when the handle goes.
    class Handle {
    public:
        explicit Handle(sqlite::Statement& statement) : statement_(statement) { statement_.Reset(); }
        ~Handle() { statement_.Reset(); }
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;
        sqlite::Statement* operator->() { return &statement_; }
        sqlite::Statement& operator*() { return statement_; }

    private:
        sqlite::Statement& statement_;
    };

    Handle operator()(const char* sql) {
        auto it = statements_.find(sql);
        if (it == statements_.end()) it = statements_.emplace(sql, connection_.Prepare(sql, true)).first;
        return Handle(it->second);
    }

private:
    sqlite::Connection& connection_;
    std::unordered_map<const char*, sqlite::Statement> statements_;
};

}  // namespace server
