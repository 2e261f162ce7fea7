// The web build's reader of an earlier build's SQLite files, against files the real SQLite wrote.
#include "engine/storage/SqliteFileReader.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <cstdint>

#include "engine/prefs/PreferenceStore.h"
#include "engine/storage/WholeFile.h"
#include "persistence/TestSupport.h"
#include "support/Sql.h"

using storage::Row;
using storage::Value;
using testsupport::Sql;
using testsupport::TempFolder;

namespace {

// Each of the record format's integer sizes, at its edges.
const std::int64_t kIntegers[] = {0, 1, -1, 127, -128, 32767, -32768, 8388607, -8388608, INT32_MAX, INT32_MIN,
                                  (std::int64_t{1} << 47) - 1, -(std::int64_t{1} << 47), INT64_MAX, INT64_MIN};

struct Written {
    std::string bytes;
    std::vector<Row> rows;  // name, value, id: as the reader is asked for them
};

// Small pages and many rows, so that the table needs interior pages; a value long enough for a
// chain of overflow pages; rows deleted between others; a column added after the first rows.
Written WrittenByTheRealSqlite(const std::filesystem::path& file) {
    Written out;
    std::string sql =
        "PRAGMA page_size = 1024; PRAGMA journal_mode = DELETE; BEGIN;"
        "CREATE TABLE things(id INTEGER PRIMARY KEY, name TEXT NOT NULL, value);"
        "CREATE TABLE other(x); INSERT INTO other VALUES ('not this table');";
    std::vector<Row> rows;
    auto add = [&](std::int64_t id, const std::string& name, const std::string& literal, Value value) {
        sql += "INSERT INTO things(id, name, value) VALUES (" + std::to_string(id) + ", '" + name + "', " + literal + ");";
        rows.push_back({Value::Text(name), std::move(value), Value::Integer(id)});
    };
    std::int64_t id = 1;
    for (const std::int64_t n : kIntegers) add(id++, "int " + std::to_string(n), n == INT64_MIN ? "-9223372036854775807 - 1" : std::to_string(n), Value::Integer(n));
    add(id++, "null", "NULL", Value{});
    Value real;
    real.type = storage::kReal;
    real.real = 0.1;
    add(id++, "real", "0.1", real);
    Value blob;
    blob.type = storage::kBlob;
    blob.bytes = std::string("\x00\xff\x10", 3);
    add(id++, "blob", "x'00ff10'", blob);
    add(id++, "long", "'" + std::string(20000, 'L') + "'", Value::Text(std::string(20000, 'L')));
    for (int k = 0; k < 600; ++k) add(1000 + k, "key " + std::to_string(k), "'value " + std::to_string(k) + "'", Value::Text("value " + std::to_string(k)));
    sql += "COMMIT; DELETE FROM things WHERE id BETWEEN 1100 AND 1199; ALTER TABLE things ADD COLUMN extra;";
    Sql(file, sql);
    for (const Row& row : rows)
        if (row[2].integer < 1100 || row[2].integer > 1199) out.rows.push_back(row);
    out.bytes = *storage::ReadWhole(file);
    return out;
}

std::vector<Row> Read(const std::string& bytes) { return storage::ReadSqliteTable(bytes, "things", {"name", "value", "id"}); }

}  // namespace

TEST(SqliteFileReader, ReadsEveryRowAndValueTheRealSqliteWrote) {
    TempFolder folder;
    const Written written = WrittenByTheRealSqlite(folder.path() / "things.db");
    sqlite3* db = nullptr;
    sqlite3_open((folder.path() / "things.db").c_str(), &db);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'things'", -1, &q, nullptr);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    const auto root = static_cast<std::size_t>(sqlite3_column_int(q, 0));
    sqlite3_finalize(q);
    sqlite3_close(db);
    ASSERT_EQ(written.bytes[(root - 1) * 1024], '\x05') << "the table's root is an interior page";
    ASSERT_GT(written.bytes.size(), 30u * 1024) << "with a chain of overflow pages";
    EXPECT_EQ(Read(written.bytes), written.rows);
    // A column the rows predate reads as NULL; a table that is not there holds nothing.
    const std::vector<Row> extra = storage::ReadSqliteTable(written.bytes, "THINGS", {"extra"});
    ASSERT_EQ(extra.size(), written.rows.size());
    EXPECT_EQ(extra[0], Row{Value{}});
    EXPECT_TRUE(storage::ReadSqliteTable(written.bytes, "absent", {"a"}).empty());
}

// The game's own preference file, as the desktop writes it (its log folded in when it closes).
TEST(SqliteFileReader, ReadsTheRowsOfAPreferenceStore) {
    TempFolder folder;
    {
        auto store = PreferenceStore::OpenFolder(folder.path());
        store->SetInt("HeartAmount", 2);
        store->SetString("MusicOnOff", "OFF");
        store->SetString("name", std::string(5000, 'n'));
        store->Flush();
    }
    const std::vector<Row> rows =
        storage::ReadSqliteTable(*storage::ReadWhole(folder.path() / "prefs.db"), "prefs", {"key", "type", "value"});
    EXPECT_EQ(rows, (std::vector<Row>{{Value::Text("HeartAmount"), Value::Text("int"), Value::Integer(2)},
                                      {Value::Text("MusicOnOff"), Value::Text("string"), Value::Text("OFF")},
                                      {Value::Text("name"), Value::Text("string"), Value::Text(std::string(5000, 'n'))}}));
}

// Whatever the bytes, a clear error or rows: never a read outside the file (the sanitizer build
// watches every read) and never a hang.
TEST(SqliteFileReader, AFileCutShortOrGarbledGivesAClearErrorNeverACrash) {
    TempFolder folder;
    const Written written = WrittenByTheRealSqlite(folder.path() / "things.db");
    for (std::size_t cut : {std::size_t{0}, std::size_t{99}, std::size_t{100}, std::size_t{1024}, std::size_t{5 * 1024},
                            written.bytes.size() - 1024, written.bytes.size() - 1}) {
        SCOPED_TRACE("cut to " + std::to_string(cut));
        EXPECT_THROW(Read(written.bytes.substr(0, cut)), storage::SqliteFormatError);
    }
    int refused = 0;
    for (std::size_t at = 0; at < written.bytes.size(); at += 7) {
        std::string garbled = written.bytes;
        garbled[at] = static_cast<char>(garbled[at] ^ (at % 2 == 0 ? 0xff : 0x41));
        try {
            Read(garbled);
        } catch (const storage::SqliteFormatError& e) {
            ++refused;
            ASSERT_GT(std::string(e.what()).size(), 10u);
        }
    }
    EXPECT_GT(refused, 0);
    struct Case {
        const char* what;
        std::string sql;
        const char* said;
    };
    const Case cases[] = {
        {"UTF-16 text", "PRAGMA encoding = 'UTF-16le'; CREATE TABLE things(name, value, id); INSERT INTO things VALUES ('a', 1, 2)", "UTF-16"},
        {"no rowids", "CREATE TABLE things(name TEXT PRIMARY KEY, value, id) WITHOUT ROWID", "no rowids"},
    };
    for (const Case& c : cases) {
        const auto file = folder.path() / (std::string(c.what) + ".db");
        Sql(file, c.sql);
        try {
            Read(*storage::ReadWhole(file));
            ADD_FAILURE() << c.what << " was read";
        } catch (const storage::SqliteFormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(Read(std::string(4096, 'x')), storage::SqliteFormatError);
}
