/*
 * Wraps SQLite's C interface so that handles belong to movable objects and failures become
 * exceptions. A Connection hands out Statements through Prepare; each one is bound, stepped while
 * rows remain, and Reset before it is bound again. Statements keep the raw connection pointer to
 * read error texts, and it stays valid when the Connection object is moved. At and the Value form
 * of Bind are a pair that carries a column into another statement with its type kept.
 */
#include "engine/sqlite/Database.h"

#include <sqlite3.h>

#include <cctype>
#include <utility>

namespace sqlite {

// Extended codes hold the primary code in their low byte: SQLITE_CORRUPT_VTAB, 267, masks to 11,
// which is SQLITE_CORRUPT.
bool Error::Damage() const {
    const int primary = code_ & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool Error::DiskFull() const { return (code_ & 0xff) == SQLITE_FULL; }

namespace {
// The file as a URI: every byte outside the unreserved set written as %XX, so that no name can
// add a parameter of its own.
std::string FileUri(const std::filesystem::path& file, const char* parameters) {
    const std::string name = std::filesystem::absolute(file).string();
    std::string uri = "file:";
    for (const char c : name) {
        // As a plain char, a byte above 127 may be negative, which isalnum does not accept and
        // which would spoil the table index below.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += c;
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            uri += '%';
            // One hex digit for each half of the byte: '?' is 0x3F, giving 3 and 15, so it is
            // written as %3F and cannot start the parameters.
            uri += kHex[byte >> 4];
            uri += kHex[byte & 15];
        }
    }
    return uri + "?" + parameters;
}
}  // namespace

Connection Connection::Open(const std::filesystem::path& file, Mode mode) {
    // Only Immutable asks for URI parsing, because its setting can be passed only as a URI
    // parameter.
    const int flags = mode == Mode::ReadOnly    ? SQLITE_OPEN_READONLY
                      : mode == Mode::Immutable ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI
                      : mode == Mode::ReadWrite ? SQLITE_OPEN_READWRITE
                                                : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const std::string name = mode == Mode::Immutable ? FileUri(file, "immutable=1") : file.string();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    Connection connection(db);  // closed on the way out if the open failed
    // The error copies SQLite's message before unwinding closes the connection that owns the text.
    if (rc != SQLITE_OK) throw Error(db != nullptr ? sqlite3_errmsg(db) : "out of memory", rc);
    sqlite3_extended_result_codes(db, 1);
    return connection;
}

// Mode ReadWriteCreate passes the name through unchanged, so SQLite sees its special name; each
// call makes a separate database.
Connection Connection::InMemory() { return Open(":memory:", Mode::ReadWriteCreate); }

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    // Without this test, assigning a connection to itself would close the handle it is about to
    // keep.
    if (this != &other) {
        Close();
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

Connection::~Connection() { Close(); }

void Connection::Close() {
    // close_v2 waits for statements still alive and frees the connection with the last of them.
    if (db_ != nullptr) sqlite3_close_v2(db_);
    // A cleared handle makes a second Close, or the destructor after it, do nothing.
    db_ = nullptr;
}

// SQLite keeps only the text of its latest failure, so this must run before another call on the
// connection.
Error Connection::Failure(const std::string& what, int code) const {
    return Error(what + ": " + (db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory"), code);
}

void Connection::Exec(const std::string& sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return;
    // SQLite may fail without supplying a message; the text is copied before the buffer is freed.
    std::string text = message != nullptr ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    throw Error(text, sqlite3_extended_errcode(db_));
}

std::string Connection::Scalar(const std::string& sql) {
    // The statement is finalised on return, so later rows are never fetched. A NULL in the first
    // column also gives "".
    Statement q = Prepare(sql.c_str());
    return q.Step() ? q.Text(0) : std::string();
}

Statement Connection::Prepare(const char* sql, bool keptForLong) {
    sqlite3_stmt* stmt = nullptr;
    // Only the first statement in sql is compiled, since no tail pointer is passed. The persistent
    // flag is a hint that the statement will be kept and reused.
    const int rc = sqlite3_prepare_v3(db_, sql, -1, keptForLong ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throw Failure("query failed", sqlite3_extended_errcode(db_));
    }
    return Statement(db_, stmt);
}

// Only stmt_ marks ownership, so the source may keep its db_ pointer.
Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::Bind(int index, const std::string& text) {
    // Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may be
    // a temporary; the explicit length keeps embedded zero bytes.
    const int rc = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) throw Error(std::string("binding failed: ") + sqlite3_errmsg(db_), rc);
    return *this;
}

Statement& Statement::Bind(int index, std::int64_t number) {
    const int rc = sqlite3_bind_int64(stmt_, index, number);
    if (rc != SQLITE_OK) throw Error(std::string("binding failed: ") + sqlite3_errmsg(db_), rc);
    return *this;
}

Statement& Statement::Bind(int index, const Value& value) {
    int rc = SQLITE_OK;
    switch (value.type) {
        case SQLITE_INTEGER: rc = sqlite3_bind_int64(stmt_, index, value.integer); break;
        case SQLITE_FLOAT: rc = sqlite3_bind_double(stmt_, index, value.real); break;
        case SQLITE_TEXT:
            rc = sqlite3_bind_text(stmt_, index, value.bytes.data(), static_cast<int>(value.bytes.size()), SQLITE_TRANSIENT);
            break;
        case SQLITE_BLOB:
            // data() of an empty string is not null, so an empty blob is stored as a blob of
            // length zero, where a null pointer would store NULL.
            rc = sqlite3_bind_blob(stmt_, index, value.bytes.data(), static_cast<int>(value.bytes.size()), SQLITE_TRANSIENT);
            break;
        default: rc = sqlite3_bind_null(stmt_, index);
    }
    if (rc != SQLITE_OK) throw Error(std::string("binding failed: ") + sqlite3_errmsg(db_), rc);
    return *this;
}

bool Statement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Code and message are read before the reset, which is itself a call on the connection and may
    // replace them.
    const int code = sqlite3_extended_errcode(db_);
    std::string message = std::string("access failed: ") + sqlite3_errmsg(db_);
    sqlite3_reset(stmt_);
    throw Error(message, code);
}

void Statement::Reset() {
    // Resetting alone keeps the old bindings; clearing them makes a parameter left unbound next
    // time NULL. The result is ignored because it repeats a failure Step has already thrown.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

std::string Statement::Text(int column) const {
    // The text must be fetched before its length, since fetching may convert the value and change
    // its byte count.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (data == nullptr) return {};
    return std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

bool Statement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
int Statement::Type(int column) const { return sqlite3_column_type(stmt_, column); }
// SQLite converts other kinds here: NULL reads as 0 and the text "12abc" as 12, so check Type when
// the difference matters.
std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }
int Statement::Columns() const { return sqlite3_column_count(stmt_); }

Value Statement::At(int column) const {
    Value value;
    // The type is read first because it is undefined after a conversion; each branch then uses the
    // matching accessor, so none happens.
    value.type = sqlite3_column_type(stmt_, column);
    if (value.type == SQLITE_INTEGER) value.integer = sqlite3_column_int64(stmt_, column);
    else if (value.type == SQLITE_FLOAT) value.real = sqlite3_column_double(stmt_, column);
    else if (value.type == SQLITE_TEXT) value.bytes = Text(column);
    else if (value.type == SQLITE_BLOB) {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
        // An empty blob comes back as a null pointer; bytes stays empty while type still says
        // blob.
        if (data != nullptr) value.bytes.assign(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
    }
    return value;
}

}  // namespace sqlite
