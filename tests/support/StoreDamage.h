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

}  // namespace storedamage
