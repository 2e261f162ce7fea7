#pragma once
// Opening one of the game's SQLite files (the preference store, the local leaderboard) the same
// careful way: a file that is not a regular file, not ours, or damaged is reported before
// anything is written into it, so that it can be kept aside exactly as it was found.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "engine/sqlite/Database.h"

namespace sqlite {

struct Layout {
    const char* table;   // the table the game keeps its rows in
    const char* create;  // CREATE TABLE IF NOT EXISTS for it
    const char* columns;  // the columns the game reads and writes, as "a, b, c"
    // The columns of its one-row-per-key index, in order, as "a,b": without that unique key a
    // new row would sit behind the old one, and every save after the first would be lost.
    const char* key;
    const char* keyProblem;  // what to say when the table has no such key
};

struct Opened {
    enum class Outcome {
        Ready,     // connection is open, checked, and (unless read-only) has the table
        Absent,    // read-only and no file there: nothing was created
        Unusable,  // cannot be opened now (locked, read-only folder, failing disk); left alone
        Damaged,   // damaged or our table has another layout: keep it aside
        NotOurs,   // another program's file, or too short to be a database: keep it aside
        NotAFile,  // a device, folder or other non-regular file: leave it alone
    };
    Outcome outcome = Outcome::Unusable;
    Connection connection;
    std::string reason;
};

Opened OpenStoreFile(const std::filesystem::path& file, const Layout& layout, bool readOnly);

// Moves the file and its journal files out of the way as FILE.TAG-TIMESTAMP (a name not yet
// taken), unchanged; returns the new name, or empty when it could not be moved.
std::filesystem::path KeepAside(const std::filesystem::path& file, const std::string& tag);

// The file's identity on its disk; nullopt when nothing is at the path. A store whose file was
// removed under it (the folder deleted while the game runs) sees the identity change.
using FileIdentity = std::pair<dev_t, ino_t>;
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& file);

}  // namespace sqlite
