/*
 * Checks how the sqlite wrapper turns SQLite's results into C++ values and errors. One test builds
 * errors straight from result codes and asks whether they count as damage. The other runs
 * statements on an in-memory connection, where each Step moves to the next row and returns false
 * after the last.
 */
#include "engine/sqlite/Database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

// Only a file that is itself damaged may be moved aside; a lock, a full disk or a failing read
// says nothing about the file.
TEST(SqliteError, OnlyDamageCodesMeanDamage) {
    struct Case {
        int code;
        bool damage;
    };
    const Case cases[] = {
        {SQLITE_CORRUPT, true},  {SQLITE_CORRUPT_INDEX, true}, {SQLITE_CORRUPT_VTAB, true}, {SQLITE_NOTADB, true},
        {SQLITE_BUSY, false},    {SQLITE_LOCKED, false},       {SQLITE_IOERR, false},       {SQLITE_IOERR_SHORT_READ, false},
        {SQLITE_FULL, false},    {SQLITE_READONLY, false},     {SQLITE_CANTOPEN, false},    {SQLITE_NOMEM, false},
    };
    for (const Case& c : cases) EXPECT_EQ(sqlite::Error("x", c.code).Damage(), c.damage) << sqlite3_errstr(c.code);
}

TEST(SqliteConnection, StatementsReadNullAsEmptyAndFailuresCarryTheirCode) {
    sqlite::Connection db = sqlite::Connection::InMemory();
    db.Exec("CREATE TABLE t(k TEXT PRIMARY KEY, v)");
    db.Prepare("INSERT INTO t VALUES (?1, ?2)").Bind(1, std::string("a")).Bind(2, std::int64_t{5}).Step();
    db.Exec("INSERT INTO t VALUES ('b', NULL)");
    sqlite::Statement q = db.Prepare("SELECT v FROM t ORDER BY k");
    ASSERT_TRUE(q.Step());
    // Columns count from 0, while the Bind parameters above count from 1.
    EXPECT_EQ(q.Int(0), 5);
    ASSERT_TRUE(q.Step());
    EXPECT_TRUE(q.IsNull(0));
    EXPECT_EQ(q.Text(0), "");
    EXPECT_FALSE(q.Step());
    try {
        db.Exec("INSERT INTO t VALUES ('a', 1)");
        FAIL() << "a second row under one key was taken";
    } catch (const sqlite::Error& e) {
        // The code may be an extended one whose low byte is the primary code: a primary key clash
        // is 1555, and 1555 & 0xff is 19, SQLITE_CONSTRAINT.
        EXPECT_EQ(e.code() & 0xff, SQLITE_CONSTRAINT);
        EXPECT_FALSE(e.Damage());
    }
}
