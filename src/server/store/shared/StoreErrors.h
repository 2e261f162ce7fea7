#pragma once

#include <stdexcept>
#include <string>

namespace server::shared {

// A store that cannot be reached (refused, dropped, timed out): the caller answers 503 and
// nothing is accepted.
class StoreUnreachable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The store answered with a refusal of the statement itself: a constraint, bad SQL, a
// wrong type. Carries PostgreSQL's SQLSTATE when there is one.
class StoreRefused : public std::runtime_error {
public:
    StoreRefused(const std::string& message, std::string sqlState)
        : std::runtime_error(message), sqlState_(std::move(sqlState)) {}
    const std::string& sqlState() const { return sqlState_; }
    bool isUniqueViolation() const { return sqlState_ == "23505"; }

private:
    std::string sqlState_;
};

} // namespace server::shared
