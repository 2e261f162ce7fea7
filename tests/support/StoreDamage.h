#pragma once
// Damage done to one of the game's SQLite files while the game holds it open, as a failing disk
// would: another connection moves everything into the main file, then a page of the game's
// table is overwritten. The game's next write reads that page again and meets the damage.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace storedamage {

inline void OverwriteTablePageUnder(const std::filesystem::path& file) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA user_version = 7; PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(other);
    sqlite3_close(other);
    std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(4096);  // page 2: the root of the first table made
    io << std::string(4096, '\x5a');
}

inline void WriteGarbage(const std::filesystem::path& file) { std::ofstream(file, std::ios::binary) << std::string(5000, '\x7f'); }

// SQLite reads a file cut short as if the lost bytes were zeros.
inline void CutOneByte(const std::filesystem::path& file) { std::filesystem::resize_file(file, std::filesystem::file_size(file) - 1); }

inline void MakeEmpty(const std::filesystem::path& file) { std::ofstream(file, std::ios::binary | std::ios::trunc); }

// A valid SQLite file of some other program in the file's place.
inline void MakeForeignDatabase(const std::filesystem::path& file) {
    std::filesystem::remove(file);
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE notes(body TEXT); INSERT INTO notes VALUES ('mine')", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

}  // namespace storedamage
