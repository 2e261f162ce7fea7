#pragma once
// One SQLite connection and its statements as values that close and finalise themselves
// however a scope is left, so that no path (a constructor that throws, a damaged file met
// halfway) leaks a connection. Every failure throws sqlite::Error with SQLite's code.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/storage/StoreValue.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

class Error : public std::runtime_error {
public:
    Error(const std::string& message, int code) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }
    // The file itself is damaged (as opposed to locked, read-only or out of space).
    bool Damage() const;
    bool DiskFull() const;

private:
    int code_;
};

class Statement;

// A stored value of any kind SQLite keeps (its type is SQLite's fundamental type code), so that
// rows can be carried from one file to another exactly as they were.
using Value = storage::Value;

class Connection {
public:
    // Immutable: read-only, and SQLite is told that nothing else changes the file, so that it
    // takes no lock and makes no side file (for a folder where none can be made).
    enum class Mode { ReadOnly, Immutable, ReadWrite, ReadWriteCreate };
    // Throws Error when the file cannot be opened; nothing is left open then.
    static Connection Open(const std::filesystem::path& file, Mode mode);
    static Connection InMemory();

    Connection() = default;
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    explicit operator bool() const { return db_ != nullptr; }
    void Close();
    void Exec(const std::string& sql);
    // Runs sql and returns the first column of its first row ("" when there is none).
    std::string Scalar(const std::string& sql);
    Statement Prepare(const char* sql, bool keptForLong = false);
    // An Error for SQLite's latest failure on this connection, with `what` in front.
    Error Failure(const std::string& what, int code) const;
    sqlite3* handle() const { return db_; }

private:
    explicit Connection(sqlite3* db) : db_(db) {}
    sqlite3* db_ = nullptr;
};

class Statement {
public:
    Statement() = default;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return stmt_ != nullptr; }
    Statement& Bind(int index, const std::string& text);
    Statement& Bind(int index, std::int64_t number);
    Statement& Bind(int index, const Value& value);
    // True while a row is available.
    bool Step();
    // Ready for the next use with fresh bindings.
    void Reset();
    // A NULL (or a value SQLite cannot turn into text for lack of memory) reads as "".
    std::string Text(int column) const;
    bool IsNull(int column) const;
    int Type(int column) const;
    std::int64_t Int(int column) const;
    Value At(int column) const;
    int Columns() const;

private:
    friend class Connection;
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace sqlite
