/*
 * Wraps one libpq connection and turns its C results and error states into owned results and two
 * exception types. Statements go through check, which either hands the raw result to a PgResult or
 * passes it to fail, which frees it and throws. StoreUnreachable means the connection or server is
 * gone, StoreRefused that a live server rejected the work. The list of prepared names belongs to
 * this connection's session.
 */
#include "server/store/shared/PgConnection.h"

#include "server/store/shared/StoreErrors.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>

namespace server::shared {

namespace {

// Classes of SQLSTATE that mean the server went away rather than refused the statement:
// 08 connection exception, 57P01-57P03 shutdown/cannot connect now, 53 insufficient resources.
bool isUnreachableState(const std::string& state) {
    return state.rfind("08", 0) == 0 || state.rfind("57P0", 0) == 0 || state.rfind("53", 0) == 0;
}

} // namespace

PgResult::PgResult(pg_result* r) : r_(r, PQclear) {}
int PgResult::rows() const { return PQntuples(r_.get()); }
bool PgResult::isNull(int row, int col) const { return PQgetisnull(r_.get(), row, col) != 0; }
std::string_view PgResult::text(int row, int col) const {
    // The view points into the result's memory, so it is valid only while some copy of this
    // PgResult lives.
    return {PQgetvalue(r_.get(), row, col), static_cast<std::size_t>(PQgetlength(r_.get(), row, col))};
}
// SQL NULL reads as empty text and so gives 0; isNull tells the two apart.
std::int64_t PgResult::int64(int row, int col) const { return std::strtoll(PQgetvalue(r_.get(), row, col), nullptr, 10); }
int PgResult::affected() const { return std::atoi(PQcmdTuples(r_.get())); }

PgConnection::PgConnection(const std::string& conninfo) {
    // Give up on an unreachable server in a few seconds rather than hang a request.
    const char* keys[] = {"dbname", "connect_timeout", "options", "application_name", nullptr};
    const char* values[] = {conninfo.c_str(), "3", "-c synchronous_commit=on -c client_min_messages=warning", "match3-server", nullptr};
    // With expand_dbname the first entry may be a whole connection string; libpq lets later
    // keywords win, so the timeout and options here override that string's.
    conn_ = PQconnectdbParams(keys, values, /*expand_dbname=*/1);
    if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
        std::string message = conn_ ? PQerrorMessage(conn_) : "out of memory";
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
        // The destructor does not run when a constructor throws, so the failed connection is freed
        // here, after its message was copied.
        PQfinish(conn_);
        conn_ = nullptr;
        throw StoreUnreachable("PostgreSQL: " + message);
    }
}

PgConnection::~PgConnection() { PQfinish(conn_); }

PgResult PgConnection::exec(const std::string& sql) { return check(PQexec(conn_, sql.c_str())); }

PgResult PgConnection::run(const std::string& name, const std::string& sql, const std::vector<PgParam>& params) {
    // Only the name is looked up: a known name runs its earlier text and ignores sql, so each name
    // must keep one text.
    if (std::find(prepared_.begin(), prepared_.end(), name) == prepared_.end()) {
        check(PQprepare(conn_, name.c_str(), sql.c_str(), static_cast<int>(params.size()), nullptr));
        // Recorded only after success, so a failed prepare is tried again next time.
        prepared_.push_back(name);
    }
    std::vector<const char*> values;
    values.reserve(params.size());
    // These pointers borrow from params; a null pointer sends SQL NULL.
    for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
    return check(PQexecPrepared(conn_, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                                nullptr, 0));
}

void PgConnection::copyIn(const std::string& copySql, const std::function<bool(std::string&)>& next) {
    PGresult* started = PQexec(conn_, copySql.c_str());
    if (PQresultStatus(started) != PGRES_COPY_IN) fail("COPY", started);
    PQclear(started);
    std::string buffer;
    while (true) {
        buffer.clear();
        const bool more = next(buffer);
        if (!buffer.empty() && PQputCopyData(conn_, buffer.data(), static_cast<int>(buffer.size())) != 1)
            fail("COPY data", nullptr);
        if (!more) break;
    }
    if (PQputCopyEnd(conn_, nullptr) != 1) fail("COPY end", nullptr);
    // The server's verdict on the rows arrives only after the end marker; the remaining results
    // are then drained so the connection can take another command.
    check(PQgetResult(conn_));
    while (PGresult* rest = PQgetResult(conn_)) PQclear(rest);
}

PgResult PgConnection::check(pg_result* r) {
    const auto status = PQresultStatus(r);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return PgResult(r);
    fail("statement", r);
}

void PgConnection::fail(const std::string& what, pg_result* r) {
    std::string state;
    std::string message;
    if (r != nullptr) {
        if (const char* s = PQresultErrorField(r, PG_DIAG_SQLSTATE)) state = s;
        message = PQresultErrorMessage(r);
        PQclear(r);
    }
    if (message.empty()) message = PQerrorMessage(conn_);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    // A result without an SQLSTATE leaves state empty, so the connection status alone decides.
    if (PQstatus(conn_) != CONNECTION_OK || isUnreachableState(state))
        throw StoreUnreachable("PostgreSQL: " + what + ": " + message);
    throw StoreRefused("PostgreSQL: " + what + ": " + message, state);
}

void PgConnection::rollbackQuietly() {
    if (PQstatus(conn_) != CONNECTION_OK) return;
    PQclear(PQexec(conn_, "ROLLBACK"));
}

} // namespace server::shared
